#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "volumes/hfs/btree.h"
#include "volumes/hfs/catalog.h"
#include "volumes/hfs/disk.h"
#include "volumes/hfs/extents_tree.h"
#include "volumes/hfs/master_directory_block.h"

// A classic HFS volume read from the bytes of its image, with the sectors a
// rescue could not read left alone: its name and allocation blocks, every
// folder and file the catalog still shows with its path and the extents of
// both forks, and what could not be read. Nothing here does I/O; the volume
// is a plain value, independent of the bytes it was read from.
//
// The walk: the MDB (sector 2; the alternate MDB, second-to-last sector,
// only when sector 2 is unread), the volume bitmap, the extents overflow
// tree through the MDB's extents (and its own records, file ID 3, should it
// have any), the catalog through the MDB's extents and the overflow
// records for file ID 4, then each file's forks through their catalog
// extents and the overflow records for the file. Reading is linear in the
// size of the volume (a few milliseconds for a full diskette).
//
// The volume name is kept as its Mac Roman bytes (mdb.name, as a DiskCopy
// image name wants them) and as a line of text (name); MacRomanToUtf8
// gives it unescaped, e.g. for naming a file after it.
namespace hfs {

struct Fork {
  std::uint32_t logical_length = 0;   // bytes of the fork (its end of file)
  std::uint32_t physical_length = 0;  // bytes of the blocks it was given
  std::vector<Extent> extents;        // in fork order
  // Bytes from the fork's start whose place on the disk is known: the
  // extents' blocks. Below logical_length when the map is incomplete.
  std::uint64_t placed_bytes = 0;
  std::string fault;  // why some of the fork's bytes have no known place; empty when none
};

struct CatalogEntry {
  enum class Kind { kFolder, kFile };
  Kind kind = Kind::kFile;
  std::uint32_t id = 0;  // catalog node ID (CNID)
  std::uint32_t parent_id = 0;
  std::string name;  // Mac Roman bytes
  // "Disk:Folder:File" from the root, each name as DisplayName writes it.
  // An ancestor the catalog no longer shows is "<unknown folder ID>", and
  // the path then starts there.
  std::string path;
  bool path_complete = true;
  // Finder info (FInfo / DInfo) and extended Finder info (FXInfo / DXInfo)
  // as the record holds them, and its dates (Mac dates, local time).
  std::array<std::uint8_t, 16> finder_info{};
  std::array<std::uint8_t, 16> extended_finder_info{};
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  // Folders
  std::uint16_t valence = 0;  // entries it holds, by its record
  // Files
  std::uint8_t flags = 0;  // bit 0: locked
  std::array<std::uint8_t, 4> type{};
  std::array<std::uint8_t, 4> creator{};
  Fork data;
  Fork resource;

  const Fork& fork(ForkKind kind) const { return kind == ForkKind::kData ? data : resource; }
};

// The catalog records that may be missing because of nodes that could not
// be read: those with keys after `after` and before `before`.
struct CatalogGap {
  std::optional<CatalogKey> after;   // the last key read before the gap; none: the start
  std::optional<CatalogKey> before;  // the first key read after it; none: the end
  std::vector<std::uint32_t> nodes;  // the nodes that could not be read
};

// What claims an allocation block. A healthy volume has one claim per used
// block; a damaged one may have two for the same block.
struct BlockClaim {
  enum class Owner : std::uint8_t { kExtentsFile, kCatalogFile, kFork };
  Owner owner = Owner::kFork;
  ForkKind fork = ForkKind::kData;  // kFork
  std::uint32_t entry = 0;          // kFork: index into Volume::entries
  std::uint32_t file_block = 0;     // the block's number within its file or fork
};

// The claims on the allocation blocks: the extents of the two B-tree files
// and of every fork, found by block. A healthy volume has one claim on each
// used block; a damaged one may have several on the same block. Kept as
// extents, not per block, so that a catalog whose forks claim the whole
// volume many times over costs no more than its extents.
class BlockClaims {
 public:
  // `claim` for `count` blocks from `first`; claim.file_block is that of
  // the first, the others follow it.
  void Add(std::uint32_t first, std::uint32_t count, const BlockClaim& claim);
  // Orders what was added; call once, before ClaimsOn.
  void Finish();
  // Every claim on `block`, its file_block that of `block` itself.
  std::vector<BlockClaim> ClaimsOn(std::uint32_t block) const;

 private:
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    BlockClaim claim;
  };
  std::vector<Run> runs_;             // by first block
  std::vector<std::uint32_t> reach_;  // reach_[i]: the highest end of runs_[0..i]
};

// A block's bit in the volume bitmap.
enum class BlockUse : std::uint8_t { kFree, kUsed, kUnknown /* bitmap sector unread */ };

struct Volume {
  std::uint32_t sector_count = 0;  // whole 512-byte sectors of the image
  std::uint32_t mdb_sector = 2;    // where the MDB was read: 2, or the alternate's
  MasterDirectoryBlock mdb;
  std::string name;                  // the volume name as DisplayName writes it
  std::uint32_t bitmap_sectors = 0;  // sectors of the bitmap, from mdb.bitmap_start
  std::vector<BlockUse> bitmap;      // one per allocation block
  TreeFile extents_file;             // where the nodes of each B-tree lie
  TreeFile catalog_file;
  std::vector<NodeRole> extents_roles;  // one per placed node
  std::vector<NodeRole> catalog_roles;
  std::vector<TreeProblem> problems;  // the extents tree's, then the catalog's
  std::vector<CatalogGap> catalog_gaps;
  std::vector<CatalogEntry> entries;  // every folder (the root too) and file, in catalog order
  std::map<std::uint32_t, std::string> folder_paths;  // every folder ID the catalog names
  BlockClaims claims;                                 // of both B-tree files and every fork

  std::uint32_t AlternateMdbSector() const { return sector_count - 2; }
  // The path of folder `id`, "<unknown folder ID>" when the catalog doesn't name it.
  std::string FolderPath(std::uint32_t id) const;
};

struct ParsedVolume {
  std::optional<Volume> volume;
  std::string error;  // when there is no volume: "not an HFS volume: ..."
};

// Reads the volume in `disk` (normally 1,474,560 bytes), never looking at
// the sectors in `unread`. There is no volume when the MDB has no HFS
// signature, when it and the alternate are unread, or when its allocation
// block size is unusable; everything else that can't be read is said in
// the volume's problems and gaps.
ParsedVolume ParseVolume(Bytes disk, const SectorSet& unread);

}  // namespace hfs
