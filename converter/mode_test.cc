/*
 * Checks TestMode with a table of near misses and then with every two-byte string.
 */
#include "converter/mode.h"

#include <gtest/gtest.h>

#include <string>

namespace converter {
namespace {

TEST(TestModeTest, DecodesTheFourModesAndNothingElse) {
  struct Case {
    std::string_view mode;
    std::int16_t expected;
  };
  // The entries with a zero byte give their length explicitly, because a view made from a plain
  // literal would stop at that byte.
  const Case cases[] = {
      {"mr", kContainerToRaw},
      {"MR", kContainerToRaw},
      {"rm", kRawToContainer},
      {"RM", kRawToContainer},
      {"Mr", kNoMode},
      {"mR", kNoMode},
      {"Rm", kNoMode},
      {"rM", kNoMode},
      {"m", kNoMode},
      {"r", kNoMode},
      {"rmm", kNoMode},
      {"mrx", kNoMode},
      {"", kNoMode},
      {"rr", kNoMode},
      {"mm", kNoMode},
      {" rm", kNoMode},
      {"rm ", kNoMode},
      {std::string_view("rm\0", 3), kNoMode},
      {std::string_view("r\0", 2), kNoMode},
  };
  for (const Case& c : cases) EXPECT_EQ(TestMode(c.mode), c.expected) << '"' << c.mode << '"';
}

// Tries all 65536 pairs, so an extra accepted spelling would raise the count above four. The table
// above shows which four are meant.
TEST(TestModeTest, NoOtherTwoByteStringIsAMode) {
  int modes = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string mode{static_cast<char>(first), static_cast<char>(second)};
      if (TestMode(mode) != kNoMode) ++modes;
    }
  }
  EXPECT_EQ(modes, 4);
}

}  // namespace
}  // namespace converter
