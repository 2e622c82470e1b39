#include "volumes/hfs/sector_set.h"

#include <algorithm>

namespace hfs {

void SectorSet::InsertRun(std::uint64_t first, std::uint64_t end) {
  // Sector numbers are 32 bits: a run past them holds none.
  end = std::min<std::uint64_t>(end, kEnd);
  if (first >= end) return;
  // The runs it touches or joins: from the one before that reaches `first`
  // to the last that starts at or before `end`.
  auto from = runs_.upper_bound(static_cast<std::uint32_t>(first));
  if (from != runs_.begin() && std::prev(from)->second >= first) --from;
  std::uint64_t joined_first = first, joined_end = end;
  auto to = from;
  for (; to != runs_.end() && to->first <= end; ++to) {
    joined_first = std::min<std::uint64_t>(joined_first, to->first);
    joined_end = std::max(joined_end, to->second);
    count_ -= to->second - to->first;
  }
  const auto hint = runs_.erase(from, to);
  runs_.emplace_hint(hint, static_cast<std::uint32_t>(joined_first), joined_end);
  count_ += joined_end - joined_first;
}

void SectorSet::merge(SectorSet& other) {
  for (const auto& [first, end] : other.runs_) InsertRun(first, end);
  other.runs_.clear();
  other.count_ = 0;
}

SectorSet::Runs::const_iterator SectorSet::RunEndingAfter(std::uint32_t sector) const {
  auto run = runs_.upper_bound(sector);
  if (run != runs_.begin() && std::prev(run)->second > sector) --run;
  return run;
}

bool SectorSet::contains(std::uint32_t sector) const {
  const auto run = RunEndingAfter(sector);
  return run != runs_.end() && run->first <= sector;
}

SectorSet::const_iterator SectorSet::lower_bound(std::uint32_t sector) const {
  const auto run = RunEndingAfter(sector);
  if (run == runs_.end()) return end();
  return {run, runs_.end(), std::max<std::uint64_t>(run->first, sector)};
}

}  // namespace hfs
