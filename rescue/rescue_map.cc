#include "rescue/rescue_map.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace rescue {

bool IsBlockStatus(char status) {
  return status != '\0' && std::string_view("?*/-+").find(status) != std::string_view::npos;
}

RescueMap::RescueMap(std::int64_t size, char status) : size_(size) {
  if (size_ > 0) starts_[0] = status;
}

RescueMap RescueMap::FromBlocks(const std::vector<MapBlock>& blocks) {
  RescueMap map(0);
  for (const MapBlock& block : blocks) {
    map.starts_[block.pos] = block.status;
    map.size_ = block.pos + block.size;
  }
  for (const MapBlock& block : blocks) map.MergeAt(block.pos);
  return map;
}

// Makes a block begin at `pos` (0 < pos < size), of the status it had.
void RescueMap::SplitAt(std::int64_t pos) {
  if (pos <= 0 || pos >= size_) return;
  auto after = starts_.upper_bound(pos);
  const char status = std::prev(after)->second;
  starts_.emplace_hint(after, pos, status);
}

// Joins the block at `pos` to the one before when both have one status.
void RescueMap::MergeAt(std::int64_t pos) {
  const auto here = starts_.find(pos);
  if (here == starts_.end() || here == starts_.begin()) return;
  if (std::prev(here)->second == here->second) starts_.erase(here);
}

void RescueMap::Set(std::int64_t pos, std::int64_t size, char status) {
  const std::int64_t begin = std::max<std::int64_t>(pos, 0);
  const std::int64_t end = std::min(pos + size, size_);
  if (begin >= end) return;
  SplitAt(begin);
  SplitAt(end);
  starts_.erase(starts_.lower_bound(begin), starts_.lower_bound(end));
  starts_[begin] = status;
  MergeAt(end);
  MergeAt(begin);
}

void RescueMap::SetUnread(std::int64_t pos, std::int64_t size, char status) {
  for (const MapBlock& block : BlocksIn(pos, size)) {
    if (block.status != kFinished) Set(block.pos, block.size, status);
  }
}

std::vector<MapBlock> RescueMap::Blocks() const { return BlocksIn(0, size_); }

std::vector<MapBlock> RescueMap::BlocksIn(std::int64_t pos, std::int64_t size) const {
  std::vector<MapBlock> blocks;
  const std::int64_t begin = std::max<std::int64_t>(pos, 0);
  const std::int64_t end = std::min(pos + size, size_);
  if (begin >= end) return blocks;
  auto at = std::prev(starts_.upper_bound(begin));
  for (; at != starts_.end() && at->first < end; ++at) {
    const auto next = std::next(at);
    const std::int64_t block_end = next == starts_.end() ? size_ : next->first;
    const std::int64_t from = std::max(at->first, begin);
    blocks.push_back({from, std::min(block_end, end) - from, at->second});
  }
  return blocks;
}

std::int64_t RescueMap::BytesWith(char status) const {
  std::int64_t bytes = 0;
  for (const MapBlock& block : Blocks()) {
    if (block.status == status) bytes += block.size;
  }
  return bytes;
}

std::int64_t RescueMap::ReadEnd() const {
  for (auto at = starts_.rbegin(); at != starts_.rend(); ++at) {
    if (at->second != kFinished) continue;
    const auto next = starts_.upper_bound(at->first);
    return next == starts_.end() ? size_ : next->first;
  }
  return 0;
}

void RescueMap::UpdateStatusLine() {
  current_pass = 1;
  for (const char phase : {kNonTried, kNonTrimmed, kNonScraped}) {
    for (const MapBlock& block : Blocks()) {
      if (block.status != phase) continue;
      current_status = phase;
      current_pos = block.pos;
      return;
    }
  }
  current_status = kFinished;
  current_pos = 0;
}

SectorState RescueMap::Sector(int lba) const {
  bool all_read = true, all_untried = true, pending = false;
  for (const MapBlock& block : BlocksIn(SectorPosition(lba), kSectorSize)) {
    all_read = all_read && block.status == kFinished;
    all_untried = all_untried && block.status == kNonTried;
    pending = pending || block.status == kNonTried || block.status == kNonTrimmed ||
              block.status == kNonScraped;
  }
  if (all_read) return SectorState::kRead;
  if (all_untried) return SectorState::kNotTried;
  return pending ? SectorState::kPending : SectorState::kBad;
}

}  // namespace rescue
