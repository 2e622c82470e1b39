#pragma once
#include <functional>
#include <string>
#include <vector>

#include "volumes/hfs/disk.h"
#include "volumes/hfs/volume.h"

// The damage report: what the unread sectors of a rescued image took from
// its HFS volume, as lines of text (no line ends) to print as they are.
//
// Lines come in this order, each kind starting with its own fixed words;
// byte ranges are fork offsets, "first-last" with both ends included; a
// path ("Disk:Folder:File", names as DisplayName writes them) always ends
// its line, after " of " or " in ". Everything is ASCII but the names.
// What a person looks for comes first: the files.
//
// 1. One line per file that lost content, in catalog order, the data fork
//    before the resource fork, the ranges of each fork merged across
//    adjacent sectors:
//      damaged: data fork bytes 0-611 of Disk:Folder:File
//      damaged: data fork bytes 0-511, 1024-2047; resource fork bytes 0-99 of Disk:Other
// 2. One line per file whose content lies partly at places the volume no
//    longer tells (its extents are lost with the extents tree, or wrong):
//      unplaced: data fork bytes 3072-39999 of Disk:BigFile
// 3. The count of files with nothing lost and nothing unplaced, of all the
//    files the catalog still lists:
//      intact files: 12 of 14
//    or, when catalog leaves were lost (the catalog's count is then no
//    count of the disk's):
//      12 files found intact; files may be missing (see below)
// 4. The volume's structures the unread sectors took, one line per kind,
//    in this order:
//      unread: boot blocks
//      unread: master directory block
//      unread: volume bitmap
//      unread: extents tree nodes 5, 6
//      unread: catalog nodes 3, 4
//      unread: allocated blocks 157, 160, no known owner
//      unread: block 158, no known owner (the bitmap sector is unread)
//      unread: alternate master directory block
//    then what held nothing, as counts:
//      18 unread sectors in free space: nothing lost
//      2 unread sectors past the end of a file or tree, or unused: nothing lost
// 5. When the volume was read through its alternate master directory block:
//      master directory block read from the alternate (sector 2878)
// 6. Each problem of the B-trees, as the walk said it:
//      extents tree unreadable at node 1: it lies on unread sector 5
//      catalog unreadable at node 7: it lies on unread sector 35
//      catalog damaged at node 3: its forward link is 9 where the index has node 4 next
// 7. When catalog leaves were lost, what may be missing, by the keys read
//    on each side of every gap (a name in double quotes, with '"' written
//    as \x22):
//      may be missing: entries after "Aunt" and before "Uncle" in Disk:Letters
//      may be missing: entries after "Zebra" in Disk:Letters
//      may be missing: all entries in Disk:Letters:Old
//      may be missing: entries of folders not found, with IDs in 40-52
//      may be missing: entries before "Budget" in Disk:Work
//    Folders are named by their paths where the catalog still tells them;
//    a folder whose record and thread are both lost can only be told by
//    its ID: the IDs line gives the lowest and highest ID between the two
//    keys' folders that names nothing the catalog shows (such an ID may
//    also be that of a lost or deleted file). What a lost folder held may
//    still be listed, under "<unknown folder ID>" when its thread is lost.
// 8. With ReportStyle::every_sector, one line per unread sector, in sector
//    order (two when a damaged volume has its block claimed twice), the
//    sector named by ReportStyle::sector_name ("sector 9" without one):
//      sector 0: boot blocks
//      sector 2: master directory block
//      sector 3: volume bitmap
//      sector 9: extents tree node 5 (leaf)
//      sector 30: catalog node 4 (index)
//      sector 40: catalog file, past its last node
//      sector 150: data fork bytes 0-511 of Disk:Folder:File
//      sector 151: data fork bytes 512-611, slack 612-1023 of Disk:Folder:File
//      sector 152: resource fork slack 1024-1535 of Disk:Folder:File
//      sector 160: free space (block 156)
//      sector 161: allocated block 157, no known owner
//      sector 162: block 158, no known owner (its bitmap sector is unread)
//      sector 2878: alternate master directory block
//      sector 2879: last sector, unused
//    A node's role is one of header, map, index, leaf, free (unused by the
//    tree's node bitmap), in use (by the bitmap, but not reached), unknown.
//    Slack is the part of a fork's last blocks beyond its logical end: no
//    file content.
//
// An image that holds no HFS volume gives one line: the parse error.
namespace hfs {

struct ReportStyle {
  bool every_sector = false;  // the per-sector list at the end (8.)
  // How that list names a sector: "sector 995 (c27 h1 s06)".
  std::function<std::string(std::uint32_t)> sector_name;
};

std::vector<std::string> DamageReport(const Volume& volume, const SectorSet& unread,
                                      const ReportStyle& style = {});
std::vector<std::string> DamageReport(const ParsedVolume& parsed, const SectorSet& unread,
                                      const ReportStyle& style = {});

}  // namespace hfs
