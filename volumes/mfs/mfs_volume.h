#pragma once
#include <optional>
#include <string>

#include "volumes/file_tree.h"
#include "volumes/hfs/disk.h"

// The flat file system of 400K Macintosh disks (MFS), read into the model
// trakkel-files extracts from. Big-endian, 512-byte sectors:
//
//   byte 1024  the master directory block (MDB):
//     off  size  field
//       0     2  signature 0xD2D7
//       2     4  created
//       6     4  last written (the volume's modification date)
//      12     2  files in the directory
//      14     2  first sector of the directory
//      16     2  its length in sectors
//      18     2  allocation blocks
//      20     4  allocation block size, a multiple of 512
//      28     2  sector where allocation block 2 starts
//      36    28  volume name: a length byte, up to 27 Mac Roman bytes
//      64        the allocation block map: a 12-bit entry a block from block
//                2 on, packed big-endian (entry k at byte 64 + 3k/2, the
//                high 12 bits of the two bytes for even k, the low ones for
//                odd k): 0 free, 1 the last block of its fork, else the
//                fork's next block
//
//   the directory: entries never crossing a sector, each at an even offset;
//   in each sector a first byte without bit 7 ends the list:
//     off  size  field
//       0     1  flags: bit 7 in use, bit 0 locked
//       2    16  Finder info (type, creator, flags, place, folder)
//      18     4  file number
//      22     2  data fork's first allocation block (0: none)
//      24     4  data fork's logical length
//      32     2  resource fork's first allocation block
//      34     4  resource fork's logical length
//      42     4  created
//      46     4  modified
//      50   1+n  name: a length byte, n Mac Roman bytes
//
// The second sector from the end holds an older copy of the MDB, read for
// the volume's fields when the first is unread; its file count and block
// map are those of the day it was written (on the disks seen, the day the
// volume was formatted), so the block map is always the one after the MDB. MFS has no folders: the
// folders the Finder shows are its own records in the DeskTop file, and the folder number in a
// file's Finder info points into them. Every file is in the root here, as
// the volume itself holds them.
//
// Reading is defensive: a chain that loops, runs out of the volume, meets a
// free or unread map entry or ends early leaves its fork incomplete with
// the reason; an unread directory sector loses its files, said as a
// problem; nothing on an unread sector is looked at.
namespace mfs {

struct ReadResult {
  std::optional<volumes::FileTree> tree;
  std::string error;  // when no tree: "not an MFS volume: ..."
};

ReadResult ReadVolume(hfs::Bytes volume, const hfs::SectorSet& unread);

}  // namespace mfs
