#include "files/mac_time.h"

#include <gtest/gtest.h>

namespace files {
namespace {

// Dates as stored, on either side of 1970 (a negative time_t, which
// Windows' gmtime refuses) and across leap days and the ends of centuries.
TEST(MacDate, IsPrintedAsStoredBeforeAndAfter1970) {
  const struct {
    std::uint32_t mac_date;
    std::string iso;
  } cases[] = {
      {1, "1904-01-01T00:00:01"},           {2246400 + 46385, "1904-01-27T12:53:05"},
      {86400 * 59, "1904-02-29T00:00:00"},  {2082844799, "1969-12-31T23:59:59"},
      {2082844800, "1970-01-01T00:00:00"},  {3029529600u, "2000-01-01T00:00:00"},
      {3034627200u, "2000-02-29T00:00:00"}, {4294967295u, "2040-02-06T06:28:15"},
  };
  for (const auto& c : cases) EXPECT_EQ(MacDateIso(c.mac_date), c.iso) << c.mac_date;
  EXPECT_EQ(MacDateIso(0), "");
  EXPECT_EQ(MacDateShort(2246400 + 46385), "1904-01-27 12:53");
  EXPECT_EQ(MacDateShort(0), "-");
}

}  // namespace
}  // namespace files
