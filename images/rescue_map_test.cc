/*
 * Checks RescueMap on small maps whose blocks can be worked out by hand, and on whole disks for
 * what concerns sectors. Most tests build a map with Set() and compare all of Blocks(), so that a
 * wrong split, a missed merge or a lost byte each show. The steps within a test build on one
 * another: a later expectation holds only after the calls before it.
 */
#include "images/rescue_map.h"

#include <gtest/gtest.h>

namespace images {
namespace {

using Blocks = std::vector<MapBlock>;

TEST(RescueMapTest, SettingRangesSplitsAndMergesBlocks) {
  RescueMap map(10000);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 10000, '?'}}));
  map.Set(1000, 500, '+');
  map.Set(1500, 500, '+');  // joins the block before
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 1000, '?'}, {1000, 1000, '+'}, {2000, 8000, '?'}}));
  // Bytes 0 to 999 now meet the '+' block at 1000, so the entry there has to go: this is the merge
  // at the end of the range, where the call before last tested the one at its beginning.
  map.Set(0, 1000, '+');  // joins the block after
  map.Set(1200, 100, '-');
  EXPECT_EQ(map.Blocks(),
            (Blocks{{0, 1200, '+'}, {1200, 100, '-'}, {1300, 700, '+'}, {2000, 8000, '?'}}));
  map.Set(1200, 100, '+');   // heals into one block
  // 9000 + 5000 is beyond the map, so only 1000 bytes are set and the size stays 10000.
  map.Set(9000, 5000, '*');  // cut at the end
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 2000, '+'}, {2000, 7000, '?'}, {9000, 1000, '*'}}));
  map.Set(0, 10000, '+');
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 10000, '+'}}));
  EXPECT_EQ(map.ReadEnd(), 10000);
}

TEST(RescueMapTest, SetUnreadLeavesReadBytesAlone) {
  RescueMap map(4096);
  map.Set(100, 200, '+');
  map.Set(1000, 24, '+');
  // Ends inside the untried rest, so the bytes from 2048 on must stay '?'.
  map.SetUnread(0, 2048, '-');
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 100, '-'},
                                  {100, 200, '+'},
                                  {300, 700, '-'},
                                  {1000, 24, '+'},
                                  {1024, 1024, '-'},
                                  {2048, 2048, '?'}}));
  EXPECT_EQ(map.BytesWith('+'), 224);
  EXPECT_TRUE(map.All(100, 200, '+'));
  EXPECT_TRUE(map.All(150, 100, '+'));
  // One byte more than the '+' block holds: byte 300 is '-'. The next line is off by one at the
  // other end, as byte 99 is '-' too.
  EXPECT_FALSE(map.All(100, 201, '+'));
  EXPECT_FALSE(map.All(99, 10, '+'));
  EXPECT_TRUE(map.All(3000, 1096, '?'));
  EXPECT_EQ(map.BytesWith('-'), 1824);
  // The range runs from 200 to 1099, so the first block loses its first 100 bytes and the last
  // keeps 1100 - 1024 = 76.
  EXPECT_EQ(map.BlocksIn(200, 900),
            (Blocks{{200, 100, '+'}, {300, 700, '-'}, {1000, 24, '+'}, {1024, 76, '-'}}));
  EXPECT_EQ(map.ReadEnd(), 1024);
}

// Sectors 1, 3 and 5 each hold two statuses. One byte still to be tried makes a sector pending
// whatever the others are; it is bad only when the unread bytes are all '-'.
TEST(RescueMapTest, ASectorsStateComesFromItsBytes) {
  RescueMap map;
  map.Set(0, 512, '+');
  map.Set(512, 100, '+');   // sector 1: partly read, rest untried
  map.Set(1024, 512, '*');  // sector 2
  map.Set(1536, 10, '/');   // sector 3: ddrescue's non-scraped
  map.Set(2048, 512, '-');  // sector 4
  map.Set(2560, 256, '+');  // sector 5: read in part, the rest bad
  map.Set(2816, 256, '-');
  EXPECT_EQ(map.Sector(0), SectorState::kRead);
  EXPECT_EQ(map.Sector(1), SectorState::kPending);
  EXPECT_EQ(map.Sector(2), SectorState::kPending);
  EXPECT_EQ(map.Sector(3), SectorState::kPending);
  EXPECT_EQ(map.Sector(4), SectorState::kBad);
  EXPECT_EQ(map.Sector(5), SectorState::kBad);
  EXPECT_EQ(map.Sector(6), SectorState::kNotTried);
  EXPECT_EQ(map.Sector(2879), SectorState::kNotTried);

  // Counted from the blocks, each sector once, however many blocks cut it.
  map.Set(6 * 512, drives::kDiskBytes, '+');
  // Both blocks touch sector 100, the second also 101 and 102: three sectors more, not four.
  map.Set(100 * 512 + 7, 3, '-');
  map.Set(100 * 512 + 300, 1000, '?');  // into sectors 101 and 102
  int unread = 0;
  for (int lba = 0; lba < drives::kSectors; ++lba) unread += map.Sector(lba) != SectorState::kRead;
  // Sectors 1 to 5 from above and 100 to 102. The slow count through Sector() then serves as the
  // measure for UnreadSectors(), which works from the blocks alone.
  EXPECT_EQ(unread, 5 + 3);
  EXPECT_EQ(map.UnreadSectors(), unread);
  EXPECT_EQ(RescueMap().UnreadSectors(), drives::kSectors);
  EXPECT_EQ(RescueMap(drives::kDiskBytes, '+').UnreadSectors(), 0);
}

// '*' lies at 9216, before the '?' at 100000, yet '?' is named first, since the phase decides
// before the position.
TEST(RescueMapTest, TheStatusLineNamesTheEarliestPhaseLeft) {
  RescueMap map;
  map.Set(0, drives::kDiskBytes, '+');
  map.Set(5120, 512, '-');
  map.Set(9216, 9216, '*');
  map.Set(100000, 1000, '?');
  map.UpdateStatusLine();
  EXPECT_EQ(map.current_status, '?');
  EXPECT_EQ(map.current_pos, 100000);
  map.Set(100000, 1000, '+');
  map.UpdateStatusLine();
  EXPECT_EQ(map.current_status, '*');
  EXPECT_EQ(map.current_pos, 9216);
  // With the last '*' turned to '-', no phase is left: the status is '+' at 0 although bad sectors
  // remain.
  map.Set(9216, 9216, '-');
  map.UpdateStatusLine();
  EXPECT_EQ(map.current_status, '+');
  EXPECT_EQ(map.current_pos, 0);
}

// The size comes from the end of the last block, 1024 + 100, and need not be a multiple of 512.
TEST(RescueMapTest, FromBlocksMergesNeighboursOfOneStatus) {
  const RescueMap map = RescueMap::FromBlocks({{0, 512, '+'}, {512, 512, '+'}, {1024, 100, '-'}});
  EXPECT_EQ(map.size(), 1124);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 1024, '+'}, {1024, 100, '-'}}));
}

}  // namespace
}  // namespace images
