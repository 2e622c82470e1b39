#include "volumes/hfs/mac_roman.h"

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace hfs {
namespace {

// glibc's iconv knows the character set as MACINTOSH. It maps two bytes
// otherwise than Apple's own table, which we follow: 0xC6 to U+0394 (Greek
// capital delta) where Apple has U+2206 (increment), and 0xF0, the Apple
// logo, to U+E01E where Apple has U+F8FF.
TEST(MacRomanTest, AgreesWithIconvSaveTheTwoBytesItMapsOtherwise) {
  const std::string iconv = testing_support::FindTool("iconv");
  ASSERT_FALSE(iconv.empty());
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (byte == 0xC6 || byte == 0xF0) continue;
    const std::string mac(1, static_cast<char>(byte));
    testing_support::RunOptions options;
    options.input = mac;
    const testing_support::RunResult theirs =
        testing_support::RunProgram(iconv, {"-f", "MACINTOSH", "-t", "UTF-8"}, options);
    ASSERT_EQ(theirs.exit_code, 0) << theirs.err;
    EXPECT_EQ(MacRomanToUtf8(mac), theirs.out) << "byte " << byte;
  }
  EXPECT_EQ(MacRomanToUtf8("\xC6"), "\u2206");
  EXPECT_EQ(MacRomanToUtf8("\xF0"), "\uF8FF");
}

TEST(MacRomanTest, KeepsAsciiAndConvertsEachByteOnce) {
  EXPECT_EQ(MacRomanToUtf8("Read Me"), "Read Me");
  EXPECT_EQ(MacRomanToUtf8("Caf\x8E"), "Caf\u00E9");
  EXPECT_EQ(MacRomanToUtf8("\xDB\xA5\xC9"), "\u20AC\u2022\u2026");
  EXPECT_EQ(MacRomanToUtf8(std::string("\0\r", 2)), std::string("\0\r", 2));
}

TEST(MacRomanTest, DisplayNamesEscapeWhatALineCantCarry) {
  const struct {
    std::string mac;
    bool quoted;
    std::string shown;
  } cases[] = {
      {"Icon\r", false, "Icon\\x0D"},
      {std::string("a\0b", 3), false, "a\\x00b"},
      {"tab\there\x7F", false, "tab\\x09here\\x7F"},
      {"a:b", false, "a\\x3Ab"},
      {"back\\slash", false, "back\\\\slash"},
      {"say \"hi\"", false, "say \"hi\""},
      {"say \"hi\"", true, "say \\x22hi\\x22"},
      {"Caf\x8E", true, "Caf\u00E9"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayName(c.mac, c.quoted), c.shown) << c.mac;
}

}  // namespace
}  // namespace hfs
