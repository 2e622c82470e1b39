/*
 * Finds what a sector number belongs to and puts the answer into words. OwnersOf tries the fixed
 * places first, then turns the sector into an allocation block and a byte within it and looks up
 * the claims on that block; the bitmap decides only where there is no claim. DescribeOwner must be
 * given the volume the owner came from, as a fork's owner holds just an index into its entries.
 */
#include "volumes/hfs/sector_owner.h"

#include <algorithm>

namespace hfs {
namespace {

SectorOwner Simple(SectorOwner::Kind kind, std::uint32_t block = 0) {
  SectorOwner owner;
  owner.kind = kind;
  owner.block = block;
  return owner;
}

// `file_byte` counts from the start of the tree's own file, not of the volume, so dividing it by
// the node size gives the node number. From node_count on the sector is slack, and node and role
// keep their defaults.
SectorOwner TreeNode(const Volume& volume, bool catalog, std::uint64_t file_byte,
                     std::uint32_t block) {
  const TreeFile& file = catalog ? volume.catalog_file : volume.extents_file;
  const std::vector<NodeRole>& roles = catalog ? volume.catalog_roles : volume.extents_roles;
  SectorOwner owner =
      Simple(catalog ? SectorOwner::Kind::kCatalogNode : SectorOwner::Kind::kExtentsNode, block);
  owner.catalog = catalog;
  if (file_byte / kNodeSize >= file.node_count) {
    owner.kind = SectorOwner::Kind::kTreeFileSlack;
    return owner;
  }
  owner.node = static_cast<std::uint32_t>(file_byte / kNodeSize);
  // The roles may be fewer than the nodes; a node without one stays kUnknown.
  if (owner.node < roles.size()) {
    owner.role = roles[owner.node];
  }
  return owner;
}

// Both ends are included, so 512 and 100 give "512-611". The count must be at least 1, or the end
// would fall before the start.
std::string Range(std::uint64_t first, std::uint64_t count) {
  return std::to_string(first) + "-" + std::to_string(first + count - 1);
}

}  // namespace

std::vector<SectorOwner> OwnersOf(const Volume& volume, std::uint32_t sector) {
  using Kind = SectorOwner::Kind;
  // The first match wins, so the order counts: the fixed sectors keep their names even if the
  // MDB's fields place the bitmap or the allocation blocks over them.
  if (sector < 2) return {Simple(Kind::kBootBlocks)};
  if (sector == 2) return {Simple(Kind::kMasterDirectoryBlock)};
  if (sector + 1 == volume.sector_count) return {Simple(Kind::kLastSector)};
  if (sector == volume.AlternateMdbSector()) return {Simple(Kind::kAlternateMdb)};
  // Comparing first keeps the unsigned subtraction from wrapping for sectors before the bitmap.
  if (sector >= volume.mdb.bitmap_start &&
      sector - volume.mdb.bitmap_start < volume.bitmap_sectors) {
    return {Simple(Kind::kVolumeBitmap)};
  }
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  const std::uint64_t start = volume.mdb.allocation_start;
  if (sector < start) return {Simple(Kind::kReserved)};
  // Worked out in 64 bits, as a byte offset can pass 32. With blocks of 1024 bytes from sector 10,
  // sector 13 is 1536 bytes in: block 1, byte 512 within it. The block size must not be zero.
  const std::uint64_t into = (sector - start) * std::uint64_t{kSectorSize};
  const std::uint64_t block = into / block_size;
  if (block >= volume.mdb.allocation_block_count) return {Simple(Kind::kReserved)};
  const auto b = static_cast<std::uint32_t>(block);
  const auto within = static_cast<std::uint32_t>(into % block_size);

  std::vector<SectorOwner> owners;
  for (const BlockClaim& claim : volume.claims.ClaimsOn(b)) {
    // The claim's file_block is the block's place in its file, which fragments make differ from
    // its place on the disk. File block 3 of 1024 bytes, 512 bytes in, is file byte 3584.
    const std::uint64_t file_byte = std::uint64_t{claim.file_block} * block_size + within;
    if (claim.owner != BlockClaim::Owner::kFork) {
      owners.push_back(
          TreeNode(volume, claim.owner == BlockClaim::Owner::kCatalogFile, file_byte, b));
      continue;
    }
    SectorOwner owner = Simple(Kind::kFork, b);
    owner.entry = claim.entry;
    owner.fork = claim.fork;
    owner.fork_offset = file_byte;
    const std::uint32_t logical = volume.entries[claim.entry].fork(claim.fork).logical_length;
    // For a fork of 612 bytes, the sector at fork byte 512 has 100 data bytes and 412 of slack,
    // the one at 1024 no data and 512 of slack. The comparison comes first because the subtraction
    // is unsigned.
    owner.data_bytes =
        logical > file_byte
            ? static_cast<std::uint32_t>(std::min<std::uint64_t>(logical - file_byte, kSectorSize))
            : 0;
    owner.slack_bytes = kSectorSize - owner.data_bytes;
    owners.push_back(owner);
  }
  if (!owners.empty()) return owners;
  // Indexed by allocation block, so the bitmap needs an entry for each block below
  // allocation_block_count.
  switch (volume.bitmap[b]) {
    case BlockUse::kFree:
      return {Simple(Kind::kFree, b)};
    case BlockUse::kUsed:
      return {Simple(Kind::kAllocatedUnowned, b)};
    case BlockUse::kUnknown:
      break;
  }
  return {Simple(Kind::kUnowned, b)};
}

std::string DescribeOwner(const Volume& volume, const SectorOwner& owner) {
  using Kind = SectorOwner::Kind;
  const std::string block = std::to_string(owner.block);
  switch (owner.kind) {
    case Kind::kBootBlocks:
      return "boot blocks";
    case Kind::kMasterDirectoryBlock:
      return "master directory block";
    case Kind::kVolumeBitmap:
      return "volume bitmap";
    case Kind::kAlternateMdb:
      return "alternate master directory block";
    case Kind::kLastSector:
      return "last sector, unused";
    case Kind::kReserved:
      return "outside the allocation blocks, unused";
    case Kind::kExtentsNode:
      return "extents tree node " + std::to_string(owner.node) + " (" + RoleName(owner.role) + ")";
    case Kind::kCatalogNode:
      return "catalog node " + std::to_string(owner.node) + " (" + RoleName(owner.role) + ")";
    case Kind::kTreeFileSlack:
      return std::string(owner.catalog ? "catalog" : "extents tree") + " file, past its last node";
    case Kind::kFree:
      return "free space (block " + block + ")";
    case Kind::kAllocatedUnowned:
      return "allocated block " + block + ", no known owner";
    case Kind::kUnowned:
      return "block " + block + ", no known owner (its bitmap sector is unread)";
    case Kind::kFork:
      break;
  }
  // Only kFork gets here. Data and slack add up to a sector, so at least one part is printed; the
  // tests for zero also keep Range from an empty count.
  std::string text = owner.fork == ForkKind::kData ? "data fork " : "resource fork ";
  if (owner.data_bytes > 0) text += "bytes " + Range(owner.fork_offset, owner.data_bytes);
  if (owner.data_bytes > 0 && owner.slack_bytes > 0) text += ", ";
  if (owner.slack_bytes > 0) {
    text +=
        "slack " + Range(std::uint64_t{owner.fork_offset} + owner.data_bytes, owner.slack_bytes);
  }
  return text + " of " + volume.entries[owner.entry].path;
}

}  // namespace hfs
