#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "volumes/hfs/btree.h"
#include "volumes/hfs/master_directory_block.h"

// The extents overflow B-tree: the extents of a fork beyond the three its
// catalog record (or, for the catalog file, the MDB) holds.
//
//   key (key length 7)
//   off  size  field
//     0     1  key length, 7
//     1     1  fork: 0x00 data, 0xFF resource
//     2     4  file ID
//     6     2  start block: the fork-relative number of the record's first
//              allocation block (the sum of the block counts before it)
//
//   data: one extent record, 12 bytes (3 extents of start block and count)
//
// Keys sort by file ID, then fork, then start block. A fork's allocation
// blocks are its catalog extents in order, then the records for (file, fork)
// in start block order, until the fork's physical length is placed.
namespace hfs {

enum class ForkKind : std::uint8_t { kData = 0x00, kResource = 0xFF };

struct ExtentsKey {
  std::uint8_t fork = 0;
  std::uint32_t file_id = 0;
  std::uint16_t start_block = 0;
};

// The checks the tree walk applies to every extents key and leaf record.
extern const RecordRules kExtentsRules;

ExtentsKey ReadExtentsKey(Bytes key);

// The overflow records of a volume, found by (file, fork, start block).
class OverflowExtents {
 public:
  void Add(const ExtentsKey& key, const ExtentRecord& record);
  const ExtentRecord* Find(std::uint32_t file_id, ForkKind fork, std::uint32_t start_block) const;

 private:
  std::map<std::tuple<std::uint32_t, std::uint8_t, std::uint32_t>, ExtentRecord> records_;
};

// Where a fork lies: its extents in fork order, cut to the blocks its
// physical length needs.
struct ForkMap {
  std::vector<Extent> extents;
  std::uint32_t blocks = 0;  // allocation blocks placed
  std::string fault;         // why fewer blocks than needed are placed; empty when all are
};

// The map of the fork (file_id, fork) that needs `needed_blocks` blocks,
// starting with `first`, then overflow records. An extent reaching beyond
// the volume's `volume_blocks` is cut at its end, and the map ends there.
ForkMap MapFork(std::uint32_t file_id, ForkKind fork, const ExtentRecord& first,
                std::uint32_t needed_blocks, const OverflowExtents& overflow,
                std::uint32_t volume_blocks);

}  // namespace hfs
