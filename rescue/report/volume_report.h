#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/outcome.h"
#include "images/rescue_map.h"
#include "rescue/settings.h"
#include "volumes/hfs/volume.h"

// What the unread sectors of an image took from the HFS volume on it, told
// after a run and by --list. The lines of a volume:
//
//   HFS volume Sample Disk: 14 files, all intact
//
// when nothing was lost and the walk found nothing wrong; else
//
//   HFS volume Sample Disk: 14 files
//
// and the lines of hfs::DamageReport (see damage_report.h) as they are:
// the damaged files, the count of intact files, the structures lost, the
// B-trees' problems, what may be missing from the catalog, and with -v
// (settings.verbose) every unread sector, named "sector 995 (c27 h1 s06)".
namespace rescue {

// The sectors the map does not list as wholly read, for a map of any size;
// those before byte `end` only.
hfs::SectorSet UnreadSectorsOf(const images::RescueMap& map,
                               std::int64_t end = std::numeric_limits<std::int64_t>::max());

// Adds the sectors of `block` before byte `end` to `unread` unless the
// block is read: UnreadSectorsOf a block at a time, for a map read block by
// block (ScanMap).
void AddUnreadSectors(const images::MapBlock& block, hfs::SectorSet& unread,
                      std::int64_t end = std::numeric_limits<std::int64_t>::max());

// The sectors of an image without its map that hold the marker of an
// unread sector, each its own: what an earlier rescue could not read.
hfs::SectorSet MarkedSectorsOf(hfs::Bytes image);

// The same for the whole sectors of `piece`, the bytes of a disk from its
// sector `first_sector` on, added to `marked`: a disk of any size scanned
// a piece at a time.
void AddMarkedSectors(hfs::Bytes piece, std::uint32_t first_sector, hfs::SectorSet& marked);

// The lines of the volume in `disk` (see above), "" when there is none: a
// disk whose master directory block was read and has no HFS signature is
// not a Mac disk and has nothing to say; one whose master directory block
// is unread gives the reason its volume could not be read.
std::string VolumeReport(hfs::Bytes disk, const hfs::SectorSet& unread, bool every_sector = false);

// --list: the report of IMAGE by its map, never opening a drive and never
// writing anything. Without a map (when -m was not given and IMAGE.map is
// not there), every sector counts as read and the volume's files are
// listed with their sizes (hfs::Listing) before the report. Done when
// every sector is read; failed with no message when some are not (the
// report told them); failed with the message when IMAGE, or the map, can't
// be read or IMAGE holds no HFS volume.
common::Outcome ListImage(const Settings& settings, common::Console& console);

}  // namespace rescue
