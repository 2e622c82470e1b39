/*
 * Compares whole summaries and single durations with the expected text, on maps that start out
 * wholly read and then lose chosen sectors.
 */
#include "rescue/report/summary.h"

#include <gtest/gtest.h>

namespace rescue {
namespace {

TEST(SummaryTest, EverySectorRead) {
  images::RescueMap map(drives::kDiskBytes, '+');
  Tries tries{};
  EXPECT_EQ(SummaryText(map, tries, 4.26),
            "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: 4.3 s\n");
}

TEST(SummaryTest, UnreadSectorsInRunsOfTheSameTries) {
  images::RescueMap map(drives::kDiskBytes, '+');
  Tries tries{};
  map.Set(drives::SectorPosition(995), 512, '-');
  tries[995] = 4;
  for (int lba = 1817; lba <= 1819; ++lba) {  // across a cylinder's heads
    map.Set(drives::SectorPosition(lba), 512, '-');
    tries[lba] = 4;
  }
  // Other tries than its neighbours, so this sector gets a line of its own.
  tries[1819] = 1;
  map.Set(drives::SectorPosition(2000), 100, '?');  // 100 bytes of it untried: unread too
  map.Set(drives::SectorPosition(2001), 512 * 17, '*');
  // Bytes and sectors count differently: 4 * 512 + 100 + 17 * 512 = 10,852 bytes are missing, but
  // the sector short of 100 bytes is unread as a whole, which makes 4 + 18 = 22.
  EXPECT_EQ(SummaryText(map, tries, 125.0),
            "\nRead 1,463,708 of 1,474,560 bytes; 22 sectors unread:\n"
            "  sector 995 (c27 h1 s06): 4 tries\n"
            "  sector 1817 (c50 h0 s18) to sector 1818 (c50 h1 s01) (2 sectors): 4 tries each\n"
            "  sector 1819 (c50 h1 s02): 1 try\n"
            "  sector 2000 (c55 h1 s03) to sector 2017 (c56 h0 s02) (18 sectors): not tried\n"
            "Time: 2 min 05 s\n");
}

TEST(SummaryTest, DurationsAtEveryScale) {
  EXPECT_EQ(DurationText(0.04), "0.0 s");
  EXPECT_EQ(DurationText(59.94), "59.9 s");
  EXPECT_EQ(DurationText(60), "1 min 00 s");
  EXPECT_EQ(DurationText(3723.5), "1 h 02 min 03 s");
}

}  // namespace
}  // namespace rescue
