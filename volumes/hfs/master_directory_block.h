#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "volumes/hfs/disk.h"

// The master directory block (MDB) of an HFS volume and the extent records
// it and the B-trees use. All fields are big-endian.
//
// A volume is a run of 512-byte sectors:
//
//   sectors 0-1          boot blocks (zero on a disk that doesn't boot)
//   sector 2             the MDB (byte 1024)
//   drVBMSt ...          the volume bitmap: one bit per allocation block,
//                        bit 7 of byte 0 = block 0, 1 = in use; 4096 blocks a sector
//   drAlBlSt ...         allocation blocks 0 .. drNmAlBlks-1 of drAlBlkSiz
//                        bytes each: block n starts at byte
//                        drAlBlSt * 512 + n * drAlBlkSiz
//   second-to-last       the alternate MDB, rewritten only when a B-tree
//                        file grows (its counters and dates go stale)
//   last sector          unused
//
// The MDB, 162 bytes from the start of its sector:
//
//   off  size  field        meaning
//     0     2  drSigWord    0x4244 "BD"; anything else is no HFS volume
//     2   4,4  drCrDate, drLsMod   created, last modified (seconds since 1904)
//    10     2  drAtrb       attributes (bit 7 locked by hardware, bit 8
//                           cleanly unmounted, bit 15 locked by software)
//    12     2  drNmFls      files in the root folder
//    14     2  drVBMSt      first sector of the volume bitmap
//    16     2  drAllocPtr   where the next allocation search starts
//    18     2  drNmAlBlks   number of allocation blocks
//    20     4  drAlBlkSiz   allocation block size, a multiple of 512
//    24     4  drClpSiz     default clump size
//    28     2  drAlBlSt     first sector of allocation block 0
//    30     4  drNxtCNID    next unused catalog node ID
//    34     2  drFreeBks    free allocation blocks
//    36    28  drVN         volume name: length byte + up to 27 Mac Roman bytes
//    64     4  drVolBkUp    last backup
//    68     2  drVSeqNum    backup sequence number
//    70     4  drWrCnt      write count
//    74   4,4  drXTClpSiz, drCTClpSiz   extents / catalog clump sizes
//    82     2  drNmRtDirs   folders in the root folder
//    84   4,4  drFilCnt, drDirCnt       files, folders on the volume
//    92    32  drFndrInfo   Finder information
//   124     6  drVCSize, drVBMCSize, drCtlCSize   (unused, 0)
//   130     4  drXTFlSize   size of the extents overflow file in bytes
//   134    12  drXTExtRec   its extent record (all of its extents)
//   146     4  drCTFlSize   size of the catalog file in bytes
//   150    12  drCTExtRec   its first extent record; more in the extents
//                           overflow tree under file ID 4
//
// An extent is a start allocation block (2 bytes) and a block count (2); an
// extent record holds 3 extents, used ones first, unused ones all zero.
namespace hfs {

inline constexpr std::size_t kMdbOffset = 1024;
inline constexpr std::size_t kMdbSize = 162;
inline constexpr std::uint16_t kHfsSignature = 0x4244;

struct Extent {
  std::uint16_t start_block = 0;
  std::uint16_t block_count = 0;
  bool operator==(const Extent&) const = default;
};

inline constexpr std::size_t kExtentRecordSize = 12;
using ExtentRecord = std::array<Extent, 3>;

// The extent record at `offset` of `bytes` (12 bytes must be there).
ExtentRecord ReadExtentRecord(Bytes bytes, std::size_t offset);

struct MasterDirectoryBlock {
  std::uint16_t signature = 0;
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  std::uint16_t attributes = 0;
  std::uint16_t root_files = 0;
  std::uint16_t bitmap_start = 0;            // drVBMSt, a sector
  std::uint16_t allocation_block_count = 0;  // drNmAlBlks
  std::uint32_t allocation_block_size = 0;   // drAlBlkSiz
  std::uint16_t allocation_start = 0;        // drAlBlSt, a sector
  std::uint32_t next_catalog_id = 0;         // drNxtCNID
  std::uint16_t free_blocks = 0;
  std::string name;  // drVN, Mac Roman bytes
  std::uint32_t file_count = 0;
  std::uint32_t folder_count = 0;
  std::uint32_t extents_file_size = 0;  // drXTFlSize
  ExtentRecord extents_file_extents{};  // drXTExtRec
  std::uint32_t catalog_file_size = 0;  // drCTFlSize
  ExtentRecord catalog_file_extents{};  // drCTExtRec
};

// The MDB in `sector` (the 512 bytes of the sector that holds it). The
// signature is returned as found; the caller decides what it means.
MasterDirectoryBlock ReadMasterDirectoryBlock(Bytes sector);

}  // namespace hfs
