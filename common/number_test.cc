/*
 * Checks the parser against a table of texts and expected values, from an empty text to numbers
 * beyond both limits.
 */
#include "common/number.h"

#include <gtest/gtest.h>

#include <limits>

namespace common {
namespace {

TEST(ParseLeadingInt32Test, ReadsSignAndDigitsUpToTheFirstOtherCharacter) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"729000", 729000},
      {"724k", 724},
      {"", 0},
      {"X", 0},
      {"  +12", 12},
      {"-5", -5},
      {"-", 0},
      {"2147483647", 2147483647},
      {"99999999999", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"-99999999999", std::numeric_limits<std::int32_t>::min()},
  };
  // The quotes in the message make a failing row recognisable even when its text is empty.
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt32(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace common
