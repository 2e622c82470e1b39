/*
 * Works out where a fork's allocation blocks lie on the volume. Overflow records are held in
 * OverflowExtents under file ID, fork and start block. MapFork places the extents of the fork's
 * first record, then finds each further record by the number of blocks placed so far. The records
 * must therefore be added before MapFork runs, or it ends with a fault and a partial map.
 */
#include "volumes/hfs/extents_tree.h"

#include <algorithm>

namespace hfs {
namespace {

constexpr std::size_t kExtentsKeyLength = 7;

std::string CheckKey(Bytes key) {
  if (key.size() < kExtentsKeyLength) {
    return "its key of " + std::to_string(key.size()) + " bytes is too short for an extents key";
  }
  return "";
}

std::string CheckLeaf(Bytes, Bytes data) {
  if (data.size() < kExtentRecordSize) {
    return "its data of " + std::to_string(data.size()) + " bytes is short of an extent record";
  }
  return "";
}

}  // namespace

const RecordRules kExtentsRules = {CheckKey, CheckLeaf, 7};

// Reads bytes 0 to 6, so the key must have the 7 bytes CheckKey asks for. The key length byte
// isn't part of `key`.
ExtentsKey ReadExtentsKey(Bytes key) { return {key[0], Be32(key, 1), Be16(key, 5)}; }

void OverflowExtents::Add(const ExtentsKey& key, const ExtentRecord& record) {
  // emplace keeps the first record if a key comes twice.
  records_.emplace(std::make_tuple(key.file_id, key.fork, std::uint32_t{key.start_block}), record);
}

const ExtentRecord* OverflowExtents::Find(std::uint32_t file_id, ForkKind fork,
                                          std::uint32_t start_block) const {
  const auto found =
      records_.find(std::make_tuple(file_id, static_cast<std::uint8_t>(fork), start_block));
  return found == records_.end() ? nullptr : &found->second;
}

ForkMap MapFork(std::uint32_t file_id, ForkKind fork, const ExtentRecord& first,
                std::uint32_t needed_blocks, const OverflowExtents& overflow,
                std::uint32_t volume_blocks) {
  ForkMap map;
  // No fork is larger than the volume, whatever its physical length says.
  needed_blocks = std::min(needed_blocks, volume_blocks);
  // Takes the extents of one record; false when the map must end.
  auto take = [&](const ExtentRecord& record) {
    for (const Extent& extent : record) {
      // A zero count ends this record, not the fork: the caller goes on to the overflow records.
      if (map.blocks >= needed_blocks || extent.block_count == 0) return true;
      // With 10 blocks needed and 8 placed, an extent of 5 gives 2.
      std::uint32_t count = std::min<std::uint32_t>(extent.block_count, needed_blocks - map.blocks);
      const std::uint32_t end = std::uint32_t{extent.start_block} + count;
      if (end > volume_blocks) {
        map.fault = "its extent at block " + std::to_string(extent.start_block) + ", " +
                    std::to_string(extent.block_count) + " long, reaches beyond the volume's " +
                    std::to_string(volume_blocks) + " allocation blocks";
        // In a volume of 100 blocks, an extent of 5 at block 98 keeps 2; one at block 100 keeps
        // none.
        count = extent.start_block < volume_blocks ? volume_blocks - extent.start_block : 0;
      }
      if (count > 0) {
        map.extents.push_back({extent.start_block, static_cast<std::uint16_t>(count)});
        map.blocks += count;
      }
      if (!map.fault.empty()) return false;
    }
    return true;
  };
  if (!take(first)) return map;
  while (map.blocks < needed_blocks) {
    // Extents of 4, 3 and 5 blocks lead to the record that starts at block 12.
    const ExtentRecord* record = overflow.Find(file_id, fork, map.blocks);
    if (record == nullptr) {
      map.fault = "its extents end at block " + std::to_string(map.blocks) + " of " +
                  std::to_string(needed_blocks) + ": no extents overflow record starts there";
      return map;
    }
    const std::uint32_t before = map.blocks;
    if (!take(*record)) return map;
    // Without progress the same record would be found again, and the loop would never end.
    if (map.blocks == before) {
      map.fault = "its extents overflow record for block " + std::to_string(before) + " is empty";
      return map;
    }
  }
  return map;
}

}  // namespace hfs
