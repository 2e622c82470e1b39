#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "volumes/hfs/volume.h"

// What a sector of the volume belongs to.
namespace hfs {

struct SectorOwner {
  enum class Kind {
    kBootBlocks,            // sectors 0-1
    kMasterDirectoryBlock,  // sector 2
    kVolumeBitmap,
    kAlternateMdb,      // the second-to-last sector
    kLastSector,        // the last sector, unused
    kReserved,          // none of the above and outside the allocation blocks
    kExtentsNode,       // a node of the extents overflow tree
    kCatalogNode,       // a node of the catalog
    kTreeFileSlack,     // a block of a B-tree file past its last node
    kFork,              // a file's data or resource fork
    kFree,              // an allocation block no one claims, free by the bitmap
    kAllocatedUnowned,  // no one claims it, yet the bitmap has it in use
    kUnowned,           // no one claims it, and its bitmap sector is unread
  };
  Kind kind = Kind::kReserved;
  std::uint32_t block = 0;  // the allocation block, for the kinds inside them
  // kExtentsNode, kCatalogNode, kTreeFileSlack
  bool catalog = false;  // kTreeFileSlack: the catalog's (else the extents tree's)
  std::uint32_t node = 0;
  NodeRole role = NodeRole::kUnknown;
  // kFork
  std::uint32_t entry = 0;  // index into Volume::entries
  ForkKind fork = ForkKind::kData;
  std::uint64_t fork_offset = 0;  // the fork byte the sector's first byte holds
  std::uint32_t data_bytes = 0;   // of its 512 bytes, those before the fork's logical end
  std::uint32_t slack_bytes = 0;  // the rest: beyond the logical end, within the physical length
};

// Everything `sector` belongs to: one owner, or one for each claim on its
// allocation block when a damaged volume has it claimed twice.
std::vector<SectorOwner> OwnersOf(const Volume& volume, std::uint32_t sector);

// One owner as the damage report says it, e.g. "catalog node 4 (leaf)",
// "data fork bytes 512-611, slack 612-1023 of Disk:Folder:File".
std::string DescribeOwner(const Volume& volume, const SectorOwner& owner);

}  // namespace hfs
