#include "images/mac_date.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace images {
namespace {

TEST(MacDateTest, UnixTimesBecomeSecondsSince1904InTheGivenZone) {
  const struct {
    std::time_t unix_time;
    long utc_offset;
    std::uint32_t mac_date;
  } cases[] = {
      {0, 0, 2082844800},                    // 1970-01-01 00:00
      {601509760, 0, 0xA0000000},            // 1989-01-22 22:42:40 UTC
      {601509760 - 3600, 3600, 0xA0000000},  // the same local time an hour east
      {-2082844800, 0, 0},                   // 1904-01-01 00:00, the first date
      {-2082844801, 0, 0},                   // before it: the first date
      {2212122495, 0, 0xFFFFFFFF},           // 2040-02-06 06:28:15, the last date
      {2212122496, 0, 0xFFFFFFFF},           // after it: the last date
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MacDateFromUnix(c.unix_time, c.utc_offset), c.mac_date)
        << c.unix_time << " " << c.utc_offset;
  }
}

TEST(MacDateTest, NowIsTheCurrentTimeWithinAZoneOfUtc) {
  const std::uint32_t now = MacDateNow();
  const std::int64_t utc_now = std::time(nullptr) + kMacEpochToUnix;
  EXPECT_LE(std::abs(static_cast<std::int64_t>(now) - utc_now), 14 * 3600 + 60);
}

}  // namespace
}  // namespace images
