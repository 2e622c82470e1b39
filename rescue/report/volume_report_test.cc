#include "rescue/report/volume_report.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace rescue {
namespace {

// A map of a million unread sectors in one block, of a disk far larger
// than a diskette, is one run of sectors; `end` cuts it.
TEST(UnreadSectorsOfTest, AMillionUnreadSectorsInOneBlockAreOneRun) {
  const std::int64_t sectors = 1'000'000;
  images::RescueMap map((sectors + 4) * 512, images::kFinished);
  map.Set(2 * 512, sectors * 512, images::kBadSector);
  map.Set((sectors + 3) * 512, 100, images::kNonTried);  // part of the last sector
  using SectorRun = std::pair<const std::uint32_t, std::uint64_t>;
  const hfs::SectorSet unread = UnreadSectorsOf(map);
  EXPECT_EQ(std::vector<SectorRun>(unread.runs().begin(), unread.runs().end()),
            (std::vector<SectorRun>{{2, sectors + 2}, {sectors + 3, sectors + 4}}));
  EXPECT_EQ(unread.size(), 1'000'001u);
  const hfs::SectorSet before = UnreadSectorsOf(map, 10 * 512 + 1);
  EXPECT_EQ(std::vector<SectorRun>(before.runs().begin(), before.runs().end()),
            (std::vector<SectorRun>{{2, 11}}));
}

}  // namespace
}  // namespace rescue
