/*
 * Turns the bytes of a disk image, with a set of sectors that couldn't be read, into a description
 * of its HFS volume. The master directory block comes first, as it gives the sizes and places that
 * the rest depends on; without a usable one there is an error text and no volume. The extents tree
 * is walked before the catalog, because its records place the later parts of fragmented files, the
 * catalog included. Damage found after that point is kept in the volume as problems, gaps and fork
 * faults. Block claims are gathered along the way and sorted at the end, before they can be looked
 * up.
 */
#include "volumes/hfs/volume.h"

#include <algorithm>
#include <set>

#include "volumes/hfs/mac_roman.h"

namespace hfs {
namespace {

// Takes four bits at a time from the top, so leading zeros stay: 0x00AB gives "0x00AB".
std::string Hex16(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// Finds the MDB; the error text when there is no usable one.
std::string ReadMdb(Bytes disk, const SectorSet& unread, Volume& volume) {
  const std::uint32_t sectors = volume.sector_count;
  // HFS keeps the alternate block in the second-last sector, which in a smaller image would lie
  // before sector 2. The test must come before either place is used.
  if (sectors < 4) {
    return "not an HFS volume: the image of " + std::to_string(disk.size()) +
           " bytes is too small to hold one";
  }
  const std::uint32_t alternate = volume.AlternateMdbSector();
  // The alternate stands in just for an unread sector 2. If that sector was read and has another
  // signature, the image is turned down without a look at the alternate.
  if (!unread.contains(2)) {
    volume.mdb = ReadMasterDirectoryBlock(disk.subspan(kMdbOffset, kSectorSize));
    if (volume.mdb.signature != kHfsSignature) {
      return "not an HFS volume: no HFS signature at byte 1024 (found " +
             Hex16(volume.mdb.signature) + ")";
    }
  } else {
    const std::string lead = "not an HFS volume: its master directory block (sector 2) is unread";
    if (unread.contains(alternate)) {
      return lead + ", and so is the alternate (sector " + std::to_string(alternate) + ")";
    }
    volume.mdb =
        ReadMasterDirectoryBlock(disk.subspan(std::size_t{alternate} * kSectorSize, kSectorSize));
    if (volume.mdb.signature != kHfsSignature) {
      return lead + ", and the alternate (sector " + std::to_string(alternate) +
             ") has no HFS signature";
    }
    // Set when the alternate was used, so that later readers know which copy the fields came from.
    volume.mdb_sector = alternate;
  }
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  // Zero needs its own test, since 0 % 512 is 0 too. Later code divides by this size and splits
  // blocks into whole nodes, and relies on both conditions.
  if (block_size == 0 || block_size % kSectorSize != 0) {
    return "damaged HFS volume: its allocation block size " + std::to_string(block_size) +
           " is not a multiple of 512";
  }
  return "";
}

// Blocks start as unknown and become used or free just when their bitmap sector can be read. A
// volume of 5000 blocks has (5000 + 4095) / 4096 = 2 bitmap sectors, the second one covering
// blocks 4096 to 4999.
void ReadBitmap(Bytes disk, const SectorSet& unread, Volume& volume) {
  const std::uint32_t blocks = volume.mdb.allocation_block_count;
  constexpr std::uint32_t kBitsPerSector = kSectorSize * 8;
  volume.bitmap_sectors = (blocks + kBitsPerSector - 1) / kBitsPerSector;
  volume.bitmap.assign(blocks, BlockUse::kUnknown);
  for (std::uint32_t i = 0; i < volume.bitmap_sectors; ++i) {
    const std::uint64_t sector = std::uint64_t{volume.mdb.bitmap_start} + i;
    // Skipping the sector leaves its blocks unknown, which must not be taken for free.
    if (!WhyUnreadable(disk, unread, sector * kSectorSize, kSectorSize).empty()) continue;
    const Bytes bits = disk.subspan(static_cast<std::size_t>(sector * kSectorSize), kSectorSize);
    for (std::uint32_t bit = 0; bit < kBitsPerSector; ++bit) {
      const std::uint32_t block = i * kBitsPerSector + bit;
      // The last sector has bits beyond the volume's blocks, for which `bitmap` has no element.
      if (block >= blocks) break;
      // The highest bit of a byte is the lowest block: block 10 is in byte 1, shifted down by 7 -
      // 2 = 5.
      volume.bitmap[block] =
          (bits[bit / 8] >> (7 - bit % 8)) & 1 ? BlockUse::kUsed : BlockUse::kFree;
    }
  }
}

// Rounds up, so 1500 bytes need two blocks of 1024 and 0 bytes need none. The sum is made in 64
// bits because a size near 4 GiB would wrap in 32. `block_size` must not be zero.
std::uint32_t BlocksFor(std::uint32_t bytes, std::uint32_t block_size) {
  return static_cast<std::uint32_t>((std::uint64_t{bytes} + block_size - 1) / block_size);
}

// The start counts 512-byte sectors, the block its own size: from sector 16 with 1024-byte blocks,
// block 3 is at 8192 + 3072 = 11264.
std::uint64_t BlockOffset(const Volume& volume, std::uint32_t block) {
  return std::uint64_t{volume.mdb.allocation_start} * kSectorSize +
         std::uint64_t{block} * volume.mdb.allocation_block_size;
}

// Lists the byte offset of each node, indexed by node number, following the extents in file order.
// Where the extents place less than the file's size, the list ends early and is shorter than
// `node_count`.
TreeFile PlaceTreeFile(const std::string& name, std::uint32_t size, const ForkMap& map,
                       const Volume& volume) {
  TreeFile file;
  file.name = name;
  file.node_count = size / kNodeSize;
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  const std::uint32_t nodes_per_block = block_size / kNodeSize;
  for (const Extent& extent : map.extents) {
    for (std::uint32_t b = 0; b < extent.block_count; ++b) {
      for (std::uint32_t n = 0; n < nodes_per_block; ++n) {
        // The last block may have room for more nodes than the file has, so the count ends the
        // list.
        if (file.node_offsets.size() >= file.node_count) return file;
        file.node_offsets.push_back(BlockOffset(volume, extent.start_block + b) + n * kNodeSize);
      }
    }
  }
  return file;
}

// Places the B-tree file `name` of `size` bytes by `map` into `file` and
// walks it.
TreeWalk WalkTreeFile(Bytes disk, const SectorSet& unread, const std::string& name,
                      std::uint32_t size, const ForkMap& map, const RecordRules& rules,
                      TreeFile& file, const Volume& volume) {
  file = PlaceTreeFile(name, size, map, volume);
  return WalkTree(disk, unread, file, rules);
}

// Holds what the walk reached: extents in leaves that couldn't be read are missing, and forks that
// need them come out short.
OverflowExtents OverflowOf(const TreeWalk& extents) {
  OverflowExtents overflow;
  for (const LeafRecord& leaf : extents.records) {
    overflow.Add(ReadExtentsKey(leaf.key), ReadExtentRecord(leaf.data, 0));
  }
  return overflow;
}

// `claim` is a copy whose `file_block` moves on with the extents: for extents of 3 and 5 blocks,
// the first is claimed from file block 0 and the second from 3.
void ClaimBlocks(Volume& volume, const std::vector<Extent>& extents, BlockClaim claim) {
  for (const Extent& extent : extents) {
    volume.claims.Add(extent.start_block, extent.block_count, claim);
    claim.file_block += extent.block_count;
  }
}

// Maps a fork's blocks from the extents in its catalog record and those in the overflow tree, and
// keeps one fault at most. A mapping fault goes before the length check, since a fork with missing
// blocks would often fail that as well.
Fork MakeFork(std::uint32_t file_id, ForkKind kind, std::uint32_t logical, std::uint32_t physical,
              const ExtentRecord& first, const OverflowExtents& overflow, bool extents_whole,
              const Volume& volume) {
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  ForkMap map = MapFork(file_id, kind, first, BlocksFor(physical, block_size), overflow,
                        volume.mdb.allocation_block_count);
  Fork fork;
  fork.logical_length = logical;
  fork.physical_length = physical;
  fork.extents = std::move(map.extents);
  // Counts the blocks that were found, which can be fewer than the physical length asks for.
  fork.placed_bytes = std::uint64_t{map.blocks} * block_size;
  fork.fault = std::move(map.fault);
  if (!fork.fault.empty() && !extents_whole)
    fork.fault += " (the extents tree could not be read whole)";
  // Compared with whole placed blocks: a logical length of 3000 is a fault when two blocks of 1024
  // are placed.
  if (fork.fault.empty() && logical > fork.placed_bytes) {
    fork.fault = "its logical length " + std::to_string(logical) +
                 " is beyond its physical length " + std::to_string(physical);
  }
  return fork;
}

// Folder ID -> (parent ID, name), from folder records first, then threads.
using FolderNames = std::map<std::uint32_t, std::pair<std::uint32_t, std::string>>;

// The paths of folders, each found once: a folder's path is its parent's
// and its name, so a deep catalog costs no more than the paths' length.
class FolderPaths {
 public:
  FolderPaths(const FolderNames& folders, const std::string& volume_name) : folders_(folders) {
    // Known from the start, so that the climb in Of() ends at the root. The map of folders is held
    // by reference and must outlive this object.
    paths_[kRootFolderId] = {volume_name, true};
  }

  // The path of folder `id`, and whether it reaches the root.
  const std::pair<std::string, bool>& Of(std::uint32_t id) {
    // Up from `id` to a folder whose path is known, or one the catalog
    // doesn't name, or one met before on the way (a loop).
    std::vector<std::uint32_t> chain;
    // Kept beside `chain` so that a repeated folder is found without going through the whole
    // chain.
    std::set<std::uint32_t> on_chain;
    std::uint32_t at = id;
    while (!paths_.contains(at)) {
      const auto found = folders_.find(at);
      // If folder 20 lies in 21 and 21 in 20, the climb from 20 meets 20 again and names it
      // "<unknown folder 20>". On the way down, 21 gets that text and its own name, and 20 is
      // passed over. Both are marked as not reaching the root.
      if (found == folders_.end() || !on_chain.insert(at).second) {
        paths_[at] = {"<unknown folder " + std::to_string(at) + ">", false};
        break;
      }
      chain.push_back(at);
      at = found->second.first;
    }
    // Down again, each folder's path from its parent's.
    for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder) {
      if (paths_.contains(*folder)) continue;  // the folder where a loop closed
      const auto& [parent_id, name] = folders_.at(*folder);
      // Going from the top down, the parent's path is there already, so at() finds it. The
      // reference stays good while the next line inserts, as std::map doesn't move its elements.
      const auto& parent = paths_.at(parent_id);
      paths_[*folder] = {parent.first + ":" + DisplayName(name), parent.second};
    }
    return paths_.at(id);
  }

 private:
  const FolderNames& folders_;
  std::map<std::uint32_t, std::pair<std::string, bool>> paths_;
};

// Goes over the records several times, because a folder's path needs the names of its parents, and
// those can come anywhere in the catalog. The names are gathered first, then the paths are built,
// then the entries.
void ReadCatalog(const TreeWalk& walk, const OverflowExtents& overflow, bool extents_whole,
                 Volume& volume) {
  FolderNames folders;
  std::vector<CatalogRecord> records;
  records.reserve(walk.records.size());
  for (const LeafRecord& leaf : walk.records) records.push_back(ReadCatalogRecord(leaf));
  for (const CatalogRecord& r : records) {
    // Assignment, so of two folder records with the same ID the later one counts.
    if (r.type == CatalogRecordType::kFolder) folders[r.folder.id] = {r.key.parent_id, r.key.name};
  }
  for (const CatalogRecord& r : records) {
    if (r.type == CatalogRecordType::kFolderThread) {
      // A thread's key holds the folder's own ID, and its data the parent and name. emplace leaves
      // a name from a folder record alone, so threads fill in just the folders whose record was
      // lost.
      folders.emplace(r.key.parent_id, std::make_pair(r.thread.parent_id, r.thread.name));
    }
  }
  FolderPaths paths(folders, volume.name);
  for (const auto& [id, unused] : folders) volume.folder_paths[id] = paths.Of(id).first;
  // Needed when the catalog has no record for the root, since the loop above covers just the
  // folders it names.
  volume.folder_paths[kRootFolderId] = volume.name;

  for (const CatalogRecord& r : records) {
    // Threads have served their purpose above and make no entries.
    if (r.type != CatalogRecordType::kFolder && r.type != CatalogRecordType::kFile) continue;
    CatalogEntry entry;
    entry.parent_id = r.key.parent_id;
    entry.name = r.key.name;
    if (r.type == CatalogRecordType::kFolder) {
      entry.kind = CatalogEntry::Kind::kFolder;
      entry.id = r.folder.id;
      entry.valence = r.folder.valence;
      entry.finder_info = r.folder.finder_info;
      entry.extended_finder_info = r.folder.extended_finder_info;
      entry.created = r.folder.created;
      entry.modified = r.folder.modified;
    } else {
      const FileRecord& f = r.file;
      entry.kind = CatalogEntry::Kind::kFile;
      entry.id = f.id;
      entry.flags = f.flags;
      entry.type = f.type;
      entry.creator = f.creator;
      entry.finder_info = f.finder_info;
      entry.extended_finder_info = f.extended_finder_info;
      entry.created = f.created;
      entry.modified = f.modified;
      entry.data = MakeFork(f.id, ForkKind::kData, f.data_logical_length, f.data_physical_length,
                            f.data_extents, overflow, extents_whole, volume);
      entry.resource =
          MakeFork(f.id, ForkKind::kResource, f.resource_logical_length, f.resource_physical_length,
                   f.resource_extents, overflow, extents_whole, volume);
    }
    // The root's parent is an ID that stands for no folder, so the usual way would give it an
    // unknown folder as its parent.
    if (entry.id == kRootFolderId && entry.kind == CatalogEntry::Kind::kFolder) {
      entry.path = volume.name;
    } else {
      const auto& [parent_path, complete] = paths.Of(entry.parent_id);
      entry.path = parent_path + ":" + DisplayName(entry.name);
      entry.path_complete = complete;
    }
    volume.entries.push_back(std::move(entry));
  }
  // A gap's position is the index of the first record after it. At position 3, `after` is the key
  // of record 2 and `before` that of record 3; a gap at either end of the catalog leaves one of
  // them unset.
  for (const TreeGap& gap : walk.gaps) {
    CatalogGap out;
    if (gap.position > 0) out.after = ReadCatalogKey(walk.records[gap.position - 1].key);
    if (gap.position < walk.records.size())
      out.before = ReadCatalogKey(walk.records[gap.position].key);
    out.nodes = gap.nodes;
    volume.catalog_gaps.push_back(std::move(out));
  }
}

}  // namespace

void BlockClaims::Add(std::uint32_t first, std::uint32_t count, const BlockClaim& claim) {
  // An empty run would claim nothing, so it is dropped. `end` is the block after the last one.
  if (count > 0) runs_.push_back({first, first + count, claim});
}

// Sorts the runs by first block and notes in `reach_` the furthest end among each run and those
// before it. Runs 0-10, 2-4 and 6-8, ends excluded, all get reach 10. It must be called after the
// last Add() and before ClaimsOn(); runs with the same start keep the order in which they were
// added.
void BlockClaims::Finish() {
  std::stable_sort(runs_.begin(), runs_.end(),
                   [](const Run& a, const Run& b) { return a.first < b.first; });
  reach_.clear();
  std::uint32_t reach = 0;
  for (const Run& run : runs_) reach_.push_back(reach = std::max(reach, run.end));
}

// With the runs 0-10, 2-4 and 6-8, block 7 is looked up from the last run back. 6-8 holds it at 1
// block in, 2-4 ends too early but its reach of 10 keeps the search going, and 0-10 holds it at 7
// blocks in. A block claimed by several files thus gives several claims.
std::vector<BlockClaim> BlockClaims::ClaimsOn(std::uint32_t block) const {
  std::vector<BlockClaim> claims;
  // The runs that start at or before the block, back from the last one,
  // until no run further back reaches it.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), block,
                                [](std::uint32_t b, const Run& run) { return b < run.first; });
  for (std::size_t i = static_cast<std::size_t>(after - runs_.begin());
       i-- > 0 && reach_[i] > block;) {
    if (runs_[i].end > block) {
      BlockClaim claim = runs_[i].claim;
      // Moves from the run's first block to this one, so the claim tells which block of the file
      // lies here.
      claim.file_block += block - runs_[i].first;
      claims.push_back(claim);
    }
  }
  // By the first block of their runs.
  std::reverse(claims.begin(), claims.end());
  return claims;
}

// An ID that the catalog doesn't name gives the same text as in FolderPaths, so the two can be
// compared.
std::string Volume::FolderPath(std::uint32_t id) const {
  const auto found = folder_paths.find(id);
  return found != folder_paths.end() ? found->second
                                     : "<unknown folder " + std::to_string(id) + ">";
}

ParsedVolume ParseVolume(Bytes disk, const SectorSet& unread) {
  Volume volume;
  // A partial sector at the end isn't counted, and the number is capped to fit its 32 bits.
  volume.sector_count =
      static_cast<std::uint32_t>(std::min<std::size_t>(disk.size() / kSectorSize, UINT32_MAX));
  if (std::string error = ReadMdb(disk, unread, volume); !error.empty())
    return {std::nullopt, error};
  volume.name = DisplayName(volume.mdb.name);
  ReadBitmap(disk, unread, volume);
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  const std::uint32_t blocks = volume.mdb.allocation_block_count;

  // The extents overflow tree, through the MDB's extents; should it hold
  // records of its own (file ID 3) for a part of it the MDB doesn't
  // place, it is read again with them.
  const std::uint32_t extents_blocks = BlocksFor(volume.mdb.extents_file_size, block_size);
  // Mapped with no overflow records at first, as those are in the very tree that is about to be
  // read.
  ForkMap extents_map = MapFork(kExtentsFileId, ForkKind::kData, volume.mdb.extents_file_extents,
                                extents_blocks, OverflowExtents(), blocks);
  TreeWalk extents = WalkTreeFile(disk, unread, "extents tree", volume.mdb.extents_file_size,
                                  extents_map, kExtentsRules, volume.extents_file, volume);
  OverflowExtents overflow = OverflowOf(extents);
  if (!extents_map.fault.empty()) {
    ForkMap again = MapFork(kExtentsFileId, ForkKind::kData, volume.mdb.extents_file_extents,
                            extents_blocks, overflow, blocks);
    // The second reading is worth it just when the tree's own records place more blocks. It is
    // done once at most, so damaged records can't keep it going.
    if (again.blocks > extents_map.blocks) {
      extents_map = std::move(again);
      extents = WalkTreeFile(disk, unread, "extents tree", volume.mdb.extents_file_size,
                             extents_map, kExtentsRules, volume.extents_file, volume);
      overflow = OverflowOf(extents);
    }
  }
  // Taken after a possible second walk, so the problems of a first, partial one are not reported.
  volume.extents_roles = extents.roles;
  volume.problems = extents.problems;
  ClaimBlocks(volume, extents_map.extents,
              {BlockClaim::Owner::kExtentsFile, ForkKind::kData, 0, 0});

  // The catalog, through the MDB's extents and its overflow records.
  const ForkMap catalog_map =
      MapFork(kCatalogFileId, ForkKind::kData, volume.mdb.catalog_file_extents,
              BlocksFor(volume.mdb.catalog_file_size, block_size), overflow, blocks);
  const TreeWalk catalog = WalkTreeFile(disk, unread, "catalog", volume.mdb.catalog_file_size,
                                        catalog_map, kCatalogRules, volume.catalog_file, volume);
  volume.catalog_roles = catalog.roles;
  volume.problems.insert(volume.problems.end(), catalog.problems.begin(), catalog.problems.end());
  ClaimBlocks(volume, catalog_map.extents,
              {BlockClaim::Owner::kCatalogFile, ForkKind::kData, 0, 0});

  // Gaps in the extents tree mean that overflow records may be missing, which MakeFork then adds
  // to a fork's fault.
  ReadCatalog(catalog, overflow, extents.gaps.empty(), volume);
  for (std::uint32_t i = 0; i < volume.entries.size(); ++i) {
    const CatalogEntry& entry = volume.entries[i];
    if (entry.kind != CatalogEntry::Kind::kFile) continue;
    // A claim names its file by index, so `entries` must keep its order from here on.
    ClaimBlocks(volume, entry.data.extents, {BlockClaim::Owner::kFork, ForkKind::kData, i, 0});
    ClaimBlocks(volume, entry.resource.extents,
                {BlockClaim::Owner::kFork, ForkKind::kResource, i, 0});
  }
  // All claims are in by now, and lookups depend on the sorted runs.
  volume.claims.Finish();
  return {std::move(volume), ""};
}

}  // namespace hfs
