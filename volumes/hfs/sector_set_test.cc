#include "volumes/hfs/sector_set.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace hfs {
namespace {

using SectorRun = std::pair<std::uint32_t, std::uint64_t>;  // first, end (excluded)

std::vector<SectorRun> RunsOf(const SectorSet& sectors) {
  return {sectors.runs().begin(), sectors.runs().end()};
}

// Runs added one after the other join wherever they touch or overlap, in
// any order, and the count is of sectors.
TEST(SectorSetTest, RunsJoinWhereTheyTouch) {
  struct Case {
    const char* name;
    std::vector<SectorRun> added;
    std::vector<SectorRun> runs;
  };
  const Case cases[] = {
      {"apart", {{10, 12}, {20, 21}}, {{10, 12}, {20, 21}}},
      {"touching after", {{10, 12}, {12, 15}}, {{10, 15}}},
      {"touching before", {{12, 15}, {10, 12}}, {{10, 15}}},
      {"inside", {{10, 20}, {12, 13}}, {{10, 20}}},
      {"over several", {{10, 12}, {14, 16}, {18, 20}, {11, 19}}, {{10, 20}}},
      {"filling a gap", {{10, 12}, {13, 15}, {12, 13}}, {{10, 15}}},
      {"the last sector", {{0xFFFFFFFE, 0x100000000}, {0, 1}}, {{0, 1}, {0xFFFFFFFE, 0x100000000}}},
      {"past the last sector", {{0xFFFFFFFF, 0x100000005}}, {{0xFFFFFFFF, 0x100000000}}},
  };
  for (const Case& c : cases) {
    SectorSet sectors;
    std::uint64_t count = 0;
    for (const auto& [first, end] : c.added) sectors.InsertRun(first, end);
    for (const auto& [first, end] : c.runs) count += end - first;
    EXPECT_EQ(RunsOf(sectors), c.runs) << c.name;
    EXPECT_EQ(sectors.size(), count) << c.name;
  }
}

// A million unread sectors in one run are one run, however they came:
// the memory follows the runs, not the sectors.
TEST(SectorSetTest, AMillionSectorsInOneRunAreOneRun) {
  SectorSet one_by_one;
  for (std::uint32_t sector = 5; sector < 1'000'005; ++sector) one_by_one.insert(sector);
  SectorSet at_once;
  at_once.InsertRun(5, 1'000'005);
  EXPECT_EQ(RunsOf(one_by_one), (std::vector<SectorRun>{{5, 1'000'005}}));
  EXPECT_EQ(one_by_one, at_once);
  EXPECT_EQ(one_by_one.size(), 1'000'000u);
}

// Read as a set of numbers: in order, with contains and lower_bound as a
// std::set gives them.
TEST(SectorSetTest, ReadsAsASetOfNumbers) {
  const SectorSet sectors = {7, 3, 4, 5, 9};
  EXPECT_EQ(std::vector<std::uint32_t>(sectors.begin(), sectors.end()),
            (std::vector<std::uint32_t>{3, 4, 5, 7, 9}));
  EXPECT_EQ(RunsOf(sectors), (std::vector<SectorRun>{{3, 6}, {7, 8}, {9, 10}}));
  for (const std::uint32_t sector : {0u, 2u, 6u, 8u, 10u}) EXPECT_FALSE(sectors.contains(sector));
  for (const std::uint32_t sector : {3u, 5u, 7u, 9u}) EXPECT_TRUE(sectors.contains(sector));
  EXPECT_EQ(*sectors.lower_bound(0), 3u);
  EXPECT_EQ(*sectors.lower_bound(4), 4u);
  EXPECT_EQ(*sectors.lower_bound(6), 7u);
  EXPECT_TRUE(sectors.lower_bound(10) == sectors.end());
  const SectorSet none;
  EXPECT_TRUE(none.begin() == none.end());

  SectorSet more = {6, 20};
  SectorSet joined = sectors;
  joined.merge(more);
  EXPECT_TRUE(more.empty());
  EXPECT_EQ(RunsOf(joined), (std::vector<SectorRun>{{3, 8}, {9, 10}, {20, 21}}));
  EXPECT_EQ(joined.size(), 7u);
}

// A slice is the sectors of a range, numbered from its start, whether
// copied or taken from a set that goes.
TEST(SectorSetTest, ASliceIsARangeNumberedFromItsStart) {
  struct Case {
    std::uint64_t first, end;
    std::vector<SectorRun> runs;
  };
  const Case cases[] = {
      {0, SectorSet::kEnd, {{2, 5}, {10, 20}, {30, 31}}},
      {3, 15, {{0, 2}, {7, 12}}},
      {5, 10, {}},
      {10, 20, {{0, 10}}},
      {12, 31, {{0, 8}, {18, 19}}},
      {31, 40, {}},
      {20, 10, {}},
  };
  for (const Case& c : cases) {
    SectorSet sectors;
    for (const auto& [first, end] : std::vector<SectorRun>{{2, 5}, {10, 20}, {30, 31}}) {
      sectors.InsertRun(first, end);
    }
    const SectorSet copied = sectors.Slice(c.first, c.end);
    const SectorSet taken = std::move(sectors).Slice(c.first, c.end);
    std::uint64_t count = 0;
    for (const auto& [first, end] : c.runs) count += end - first;
    EXPECT_EQ(RunsOf(copied), c.runs) << c.first << "-" << c.end;
    EXPECT_EQ(copied.size(), count) << c.first << "-" << c.end;
    EXPECT_EQ(taken, copied) << c.first << "-" << c.end;
    EXPECT_EQ(taken.size(), count) << c.first << "-" << c.end;
  }
}

// Runs in any order, and sets merged into one whether they follow or
// interleave, hold what a plain set of the same sectors holds.
TEST(SectorSetTest, RunsInAnyOrderHoldWhatASetOfTheirSectorsHolds) {
  std::vector<SectorRun> added;
  for (std::uint32_t i = 0; i < 400; ++i) {
    const std::uint32_t first = (i * 7919) % 3000;  // scattered, some overlapping
    added.emplace_back(first, first + 1 + i % 9);
  }
  std::vector<bool> reference(3100, false);
  SectorSet whole, odd, even, low, high;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const auto [first, end] = added[i];
    for (std::uint64_t sector = first; sector < end; ++sector) reference[sector] = true;
    whole.InsertRun(first, end);
    (i % 2 ? odd : even).InsertRun(first, end);
    (first < 1500 ? low : high).InsertRun(first, end);
  }
  std::vector<std::uint32_t> expected;
  for (std::uint32_t sector = 0; sector < reference.size(); ++sector) {
    if (reference[sector]) expected.push_back(sector);
  }
  odd.merge(even);  // interleaved
  high.merge(low);  // the one before the other
  for (const SectorSet* sectors : {&whole, &odd, &high}) {
    EXPECT_EQ(std::vector<std::uint32_t>(sectors->begin(), sectors->end()), expected);
    EXPECT_EQ(sectors->size(), expected.size());
    for (std::size_t i = 1; i < sectors->runs().size(); ++i) {
      EXPECT_GT(sectors->runs()[i].first, sectors->runs()[i - 1].second) << "runs apart";
    }
  }
  EXPECT_EQ(odd, whole);
  EXPECT_EQ(high, whole);
  EXPECT_TRUE(even.empty());
}

}  // namespace
}  // namespace hfs
