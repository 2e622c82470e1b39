/*
 * Keeps sector numbers as a sorted vector of runs with a gap between neighbours, which lets
 * lookups use binary search. InsertRun upholds this by joining runs that overlap or touch, and
 * merge relies on it; Slice cuts existing runs, which stay apart. count_ has to follow each change
 * to runs_, since size() returns it without counting.
 */
#include "volumes/hfs/sector_set.h"

#include <algorithm>

namespace hfs {

void SectorSet::InsertRun(std::uint64_t first, std::uint64_t end) {
  // Sector numbers are 32 bits: a run past them holds none.
  end = std::min<std::uint64_t>(end, kEnd);
  if (first >= end) return;
  // Strictly greater: a run starting right where the last one ends has to be joined to it, not
  // appended.
  if (runs_.empty() || first > runs_.back().second) {
    runs_.emplace_back(static_cast<std::uint32_t>(first), end);
    count_ += end - first;
    return;
  }
  // The runs it touches or joins: from the first that reaches `first` to
  // the last that starts at or before `end`.
  const auto from = std::partition_point(runs_.begin(), runs_.end(),
                                         [&](const Run& run) { return run.second < first; });
  const auto to =
      std::partition_point(from, runs_.end(), [&](const Run& run) { return run.first <= end; });
  std::uint64_t joined_first = first, joined_end = end;
  // The runs swallowed leave the count here, and the joined run enters it at the end. Adding 4 up
  // to 7 to {0,4}, {6,8}, {10,12} joins the first two into {0,8}: the count goes 8, 4, 2, then 10.
  for (auto run = from; run != to; ++run) {
    joined_first = std::min<std::uint64_t>(joined_first, run->first);
    joined_end = std::max(joined_end, run->second);
    count_ -= run->second - run->first;
  }
  const Run joined{static_cast<std::uint32_t>(joined_first), joined_end};
  // Nothing touched: the new run lies in a gap or before the first run, and is inserted there.
  if (from == to) {
    runs_.insert(from, joined);
  } else {
    *from = joined;
    runs_.erase(std::next(from), to);
  }
  count_ += joined_end - joined_first;
}

void SectorSet::merge(SectorSet& other) {
  if (!runs_.empty() && !other.runs_.empty() && other.runs_.front().first <= runs_.back().second) {
    // Interleaved: both in order, into one.
    Runs both;
    both.reserve(runs_.size() + other.runs_.size());
    // Runs in `both` may still overlap. Coming in order of their starts, each can touch only the
    // last run built, so InsertRun has no later runs to move.
    std::merge(runs_.begin(), runs_.end(), other.runs_.begin(), other.runs_.end(),
               std::back_inserter(both));
    runs_.clear();
    count_ = 0;
    for (const auto& [first, end] : both) InsertRun(first, end);
  } else {
    for (const auto& [first, end] : other.runs_) InsertRun(first, end);
  }
  other.runs_.clear();
  other.count_ = 0;
}

// The end is excluded, so for sector 5 the run {3,5} is passed over.
SectorSet::Runs::const_iterator SectorSet::RunEndingAfter(std::uint32_t sector) const {
  return std::partition_point(runs_.begin(), runs_.end(),
                              [&](const Run& run) { return run.second <= sector; });
}

namespace {

// The run cut to [first, end) and numbered from `first`; it overlaps it.
SectorSet::Run Cut(const SectorSet::Run& run, std::uint64_t first, std::uint64_t end) {
  // {8,20} cut to 10 up to 16 becomes {0,6}. Without an overlap the subtraction could wrap.
  const std::uint64_t from = std::max<std::uint64_t>(run.first, first);
  return {static_cast<std::uint32_t>(from - first), std::min(run.second, end) - first};
}

}  // namespace

SectorSet SectorSet::Slice(std::uint64_t first, std::uint64_t end) const& {
  SectorSet slice;
  if (first >= end) return slice;
  const auto from = std::partition_point(runs_.begin(), runs_.end(),
                                         [&](const Run& run) { return run.second <= first; });
  const auto to =
      std::partition_point(from, runs_.end(), [&](const Run& run) { return run.first < end; });
  slice.runs_.reserve(static_cast<std::size_t>(to - from));
  for (auto run = from; run != to; ++run) {
    slice.runs_.push_back(Cut(*run, first, end));
    slice.count_ += slice.runs_.back().second - slice.runs_.back().first;
  }
  return slice;
}

SectorSet SectorSet::Slice(std::uint64_t first, std::uint64_t end) && {
  SectorSet slice;
  slice.runs_ = std::move(runs_);
  runs_.clear();
  count_ = 0;
  Runs& runs = slice.runs_;
  std::size_t kept = 0;
  // `kept` is at most the index of the run being read, so writing there overwrites no run still to
  // be read. An empty range breaks at once and leaves no runs.
  for (const Run& run : runs) {
    if (first >= end || run.first >= end) break;
    if (run.second <= first) continue;
    runs[kept] = Cut(run, first, end);
    slice.count_ += runs[kept].second - runs[kept].first;
    ++kept;
  }
  runs.resize(kept);
  return slice;
}

bool SectorSet::contains(std::uint32_t sector) const {
  const auto run = RunEndingAfter(sector);
  // The run found may start after `sector`, which then lies in a gap.
  return run != runs_.end() && run->first <= sector;
}

SectorSet::const_iterator SectorSet::lower_bound(std::uint32_t sector) const {
  const auto run = RunEndingAfter(sector);
  if (run == runs_.end()) return end();
  // With {3,5} and {9,12}, 4 gives 4 and 6 gives 9.
  return {run, runs_.end(), std::max<std::uint64_t>(run->first, sector)};
}

}  // namespace hfs
