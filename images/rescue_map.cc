/*
 * Keeps the status of every byte of a disk as a sorted map from each block's first byte to its
 * status; a block ends where the next begins, the last at size_. Set() splits at both ends of its
 * range, replaces what lies between and merges again, so that neighbours always differ in status.
 * The queries rely on that: they find the block holding a position with upper_bound and one step
 * back, then walk forward. The status line is separate state that changes to the blocks don't
 * touch; UpdateStatusLine() derives it from them.
 */
#include "images/rescue_map.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace images {

bool IsBlockStatus(char status) {
  return status != '\0' && std::string_view("?*/-+").find(status) != std::string_view::npos;
}

RescueMap::RescueMap(std::int64_t size, char status) : size_(size) {
  if (size_ > 0) starts_[0] = status;
}

// Starts from size 0, where the map has no entry, and lets Append grow it. The status line keeps
// its defaults, for the caller to set.
RescueMap RescueMap::FromBlocks(const std::vector<MapBlock>& blocks) {
  RescueMap map(0);
  for (const MapBlock& block : blocks) map.Append(block);
  return map;
}

void RescueMap::Append(const MapBlock& block) {
  // A block of the same status as the last needs no entry, only a larger size_: {0, 512, '+'} and
  // {512, 512, '+'} leave one entry at 0 and the size 1024.
  if (starts_.empty() || starts_.rbegin()->second != block.status) {
    starts_.emplace_hint(starts_.end(), block.pos, block.status);
  }
  size_ = block.pos + block.size;
}

// Makes a block begin at `pos` (0 < pos < size), of the status it had.
void RescueMap::SplitAt(std::int64_t pos) {
  // 0 already begins a block, and size_ must never become a key, or it would begin a block of no
  // bytes.
  if (pos <= 0 || pos >= size_) return;
  auto after = starts_.upper_bound(pos);
  const char status = std::prev(after)->second;
  // When a block begins at `pos` already, it is the one std::prev found, and the insertion changes
  // nothing.
  starts_.emplace_hint(after, pos, status);
}

// Joins the block at `pos` to the one before when both have one status.
void RescueMap::MergeAt(std::int64_t pos) {
  const auto here = starts_.find(pos);
  if (here == starts_.end() || here == starts_.begin()) return;
  if (std::prev(here)->second == here->second) starts_.erase(here);
}

// Set(1000, 500, '+') on 10000 untried bytes splits at 1000 and 1500, drops the entries from 1000
// up to 1500 and enters '+' at 1000, leaving blocks at 0, 1000 and 1500. The range is cut to the
// map, and an empty one changes nothing.
void RescueMap::Set(std::int64_t pos, std::int64_t size, char status) {
  const std::int64_t begin = std::max<std::int64_t>(pos, 0);
  const std::int64_t end = std::min(pos + size, size_);
  if (begin >= end) return;
  SplitAt(begin);
  // Must come before the erase: it saves the status of the bytes from `end` on, which would
  // otherwise go over to the new block.
  SplitAt(end);
  starts_.erase(starts_.lower_bound(begin), starts_.lower_bound(end));
  starts_[begin] = status;
  MergeAt(end);
  MergeAt(begin);
}

void RescueMap::SetUnread(std::int64_t pos, std::int64_t size, char status) {
  // BlocksIn returns a copy, so Set may change starts_ during the loop; its blocks are cut to the
  // range, so nothing outside is touched.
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
  // The block holding `begin` may start before it. The step back needs a block at or before
  // `begin`, which a map starting at 0 has.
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

// The phase counts before the position: with '*' at 9216 and '?' at 100000 the result is '?' at
// 100000. '-' is not looked for, as those bytes have no try left.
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
  // Called for every sector several times a run: walks the blocks in place.
  const std::int64_t begin = drives::SectorPosition(lba), end = begin + drives::kSectorSize;
  bool all_read = true, all_untried = true, pending = false;
  auto at = starts_.upper_bound(begin);
  if (at != starts_.begin()) --at;
  for (; at != starts_.end() && at->first < end; ++at) {
    const char status = at->second;
    all_read = all_read && status == kFinished;
    all_untried = all_untried && status == kNonTried;
    pending = pending || status == kNonTried || status == kNonTrimmed || status == kNonScraped;
  }
  // A mixed sector passes the first two tests: '+' with '?' is pending, '+' with '-' is bad.
  if (all_read) return SectorState::kRead;
  if (all_untried) return SectorState::kNotTried;
  return pending ? SectorState::kPending : SectorState::kBad;
}

// As neighbours differ in status, a range has one status only if it lies within a single block.
// The map's end isn't looked at, so the range must lie inside it.
bool RescueMap::All(std::int64_t pos, std::int64_t size, char status) const {
  auto at = starts_.upper_bound(pos);
  if (at == starts_.begin()) return false;
  if (std::prev(at)->second != status) return false;
  return at == starts_.end() || at->first >= pos + size;  // no block begins inside
}

int RescueMap::UnreadSectors() const {
  // Every sector that a block not read touches, counted once.
  int unread = 0, counted_up_to = 0;  // sectors below counted_up_to are done
  for (auto at = starts_.begin(); at != starts_.end(); ++at) {
    if (at->second == kFinished) continue;
    const auto next = std::next(at);
    const std::int64_t end = next == starts_.end() ? size_ : next->first;
    // Two unread blocks can share a sector: after 51207-51209 has counted sector 100, a block from
    // 51500 to 52499 starts at 101 instead and adds 101 and 102.
    const int first = std::max(static_cast<int>(at->first / drives::kSectorSize), counted_up_to);
    const int last = static_cast<int>((end - 1) / drives::kSectorSize);
    // False for a block that lies wholly in a sector already counted.
    if (last >= first) unread += last - first + 1;
    counted_up_to = std::max(counted_up_to, last + 1);
  }
  return unread;
}

}  // namespace images
