/*
 * Checks the marker's text for a middle, the first and the last sector, and that sector numbers
 * and places convert both ways.
 */
#include "rescue/read/marker.h"

#include <gtest/gtest.h>

#include <string>

namespace rescue {
namespace {

TEST(MarkerTest, NamesItsSectorSixteenTimesOver) {
  const auto marker = UnreadMarker(995);
  const std::string text(marker.begin(), marker.end());
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "TRAKKEL-RESCUE UNREAD c27 h1 s06";
  EXPECT_EQ(text, expected);
  const auto first = UnreadMarker(0), last = UnreadMarker(2879);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 32), "TRAKKEL-RESCUE UNREAD c00 h0 s01");
  EXPECT_EQ(std::string(last.begin(), last.begin() + 32), "TRAKKEL-RESCUE UNREAD c79 h1 s18");
}

// Each number must come back from its place unchanged. Sector 1818 is 101 * 18, the start of side
// 101: cylinder 50, head 1, sector 1.
TEST(DiskLayoutTest, SectorNumbersAndPlacesAgree) {
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    const drives::SectorPlace place = drives::PlaceOf(lba);
    ASSERT_EQ(drives::Lba(place.head, place.cylinder, place.sector), lba);
  }
  EXPECT_EQ(drives::SectorName(1818), "c50 h1 s01");
  EXPECT_EQ(drives::SectorPosition(1818), 1818 * 512);
}

}  // namespace
}  // namespace rescue
