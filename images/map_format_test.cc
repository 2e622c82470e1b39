/*
 * Checks the mapfile text in both directions: the exact text FormatMap writes, a round trip
 * through ParseMap, the number forms and comments the parser takes, the line and reason of each
 * refusal, and a map from ddrescue itself. The reasons are compared word for word, so a changed
 * message in the parser has to be changed here too. Maps to be written are built with
 * RescueMap::Set on a whole disk, those to be read are mostly literal text.
 */
#include "images/map_format.h"

#include <gtest/gtest.h>

namespace images {
namespace {

using Blocks = std::vector<MapBlock>;

// The 512 bytes set to '-' cut the one '+' block of the disk in three: 0xC800 + 0x200 = 0xCA00
// begins the last, and 0xCA00 + 0x15B600 = 0x168000 is the disk's 1474560 bytes.
TEST(MapFormatTest, WritesTheHeadingTheStatusLineAndOneLinePerBlock) {
  RescueMap map;
  map.Set(0, drives::kDiskBytes, '+');
  map.Set(0xC800, 512, '-');
  map.current_pos = 0xC800;
  map.current_status = '+';
  EXPECT_EQ(FormatMap(map, {"Mapfile. Created by trakkel-rescue 0.99", "Command line: x"}),
            "# Mapfile. Created by trakkel-rescue 0.99\n"
            "# Command line: x\n"
            "# current_pos  current_status  current_pass\n"
            "0x0000C800     +               1\n"
            "#      pos        size  status\n"
            "0x00000000  0x0000C800  +\n"
            "0x0000C800  0x00000200  -\n"
            "0x0000CA00  0x0015B600  +\n");
}

// The ranges leave untried gaps between them, so that all five block statuses are written, one of
// them for a single byte. Position 1234 goes out as 0x000004D2 and must come back as the same
// number.
TEST(MapFormatTest, ReadsWhatItWrites) {
  RescueMap map;
  map.Set(1000, 3000, '+');
  map.Set(20000, 9216, '*');
  map.Set(40000, 1, '/');
  map.Set(50000, 512, '-');
  map.current_pos = 1234;
  map.current_status = '*';
  map.current_pass = 4;
  const MapParse parse = ParseMap(FormatMap(map, {"a comment"}));
  ASSERT_TRUE(parse.ok) << parse.line << ": " << parse.reason;
  EXPECT_EQ(parse.blocks, map.Blocks());
  EXPECT_EQ(parse.current_pos, 1234);
  EXPECT_EQ(parse.current_status, '*');
  EXPECT_EQ(parse.current_pass, 4);
}

// Mixes hex, octal and decimal in blocks that still have to meet: 0 + 0X10 is 16, written 020 on
// the next line, and 16 + 16 is 32. The last block ends at 32 + 0x7fffffff, beyond a 32-bit int.
TEST(MapFormatTest, ReadsNumbersAsCppLiteralsAndSkipsComments) {
  const MapParse parse = ParseMap(
      "# a heading\r\n"
      "\n"
      "  0x10 ?   # the status line, without a pass\r\n"
      "0 0X10 +\n"
      "\t020 16 - # octal 020 is 16\n"
      "32 0x7fffffff ?\n");
  ASSERT_TRUE(parse.ok) << parse.reason;
  EXPECT_EQ(parse.current_pos, 16);
  EXPECT_EQ(parse.current_status, '?');
  // The status line names no pass, so the default stays.
  EXPECT_EQ(parse.current_pass, 1);
  EXPECT_EQ(parse.blocks, (Blocks{{0, 16, '+'}, {16, 16, '-'}, {32, 0x7fffffff, '?'}}));

  // A '#' only begins a comment at the start of a word.
  const MapParse glued = ParseMap("0 +\n0 16 -#comment?\n");
  EXPECT_FALSE(glued.ok);
  EXPECT_EQ(glued.line, 2);
  EXPECT_EQ(glued.reason, "the status '-#comment?' is not one of ? * / - +");
}

// Each case has one fault and expects the line it stands on, or 0 where only the end of the text
// shows that something is missing.
TEST(MapFormatTest, RefusesMalformedMapsNamingTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* reason;
  };
  // The three oversized numbers fail in different ways if the limit is checked wrongly:
  // 0x4000000000000000 is 2^62 itself, the first value beyond the range; 0x17777777777777777 would
  // wrap to a positive 64-bit number, so that a test for a negative result would miss it; the
  // decimal one is beyond even unsigned 64 bits. The last two cases are a gap (20 after 10) and an
  // overlap (5 after 10).
  const Case cases[] = {
      {"", 0, "it holds no status line"},
      {"# only comments\n\n", 0, "it holds no status line"},
      {"0 +\n", 0, "it lists no blocks"},
      {"0\n0 1474560 +\n", 1, "the status line must be 'position status [pass]'"},
      {"0 + 1 extra\n", 1, "the status line must be 'position status [pass]'"},
      {"x +\n", 1, "the position 'x' is not a number"},
      {"0 Q\n", 1, "the status 'Q' is not one of ? * / - F G +"},
      {"0 + 0x1\n", 1, "the pass '0x1' is not a positive decimal number"},
      {"0 + 0\n", 1, "the pass '0' is not a positive decimal number"},
      {"0 +\n0 1474560\n", 2, "a block must be 'position size status'"},
      {"0 +\n0 1474560 + +\n", 2, "a block must be 'position size status'"},
      {"0 +\n0 09 +\n", 2, "the size '09' is not a number"},
      {"0 +\n-1 10 +\n", 2, "the position '-1' is not a number"},
      {"0 +\n0 10u +\n", 2, "the size '10u' is not a number"},
      {"0 +\n0 0x +\n", 2, "the size '0x' is not a number"},
      {"0 +\n0 0x4000000000000000 +\n", 2, "the size '0x4000000000000000' is not a number"},
      {"0 +\n0 0x17777777777777777 +\n", 2, "the size '0x17777777777777777' is not a number"},
      {"0 +\n0 99999999999999999999 +\n", 2, "the size '99999999999999999999' is not a number"},
      {"0 +\n0 10 F\n", 2, "the status 'F' is not one of ? * / - +"},
      {"0 +\n0 10 ++\n", 2, "the status '++' is not one of ? * / - +"},
      {"0 +\n0 10 \x01\n", 2, "the status '\\x01' is not one of ? * / - +"},
      {"0 +\n0 10 +\n10 0 +\n", 3, "the block has the size 0"},
      {"0 +\n0 10 +\n20 10 -\n", 3,
       "the block begins at 0x00000014, but the one before ends at 0x0000000A"},
      {"0 +\n0 10 +\n5 10 -\n", 3,
       "the block begins at 0x00000005, but the one before ends at 0x0000000A"},
  };
  // The text is printed with each failure, as the loop alone wouldn't tell which case it was.
  for (const Case& c : cases) {
    const MapParse parse = ParseMap(c.text);
    EXPECT_FALSE(parse.ok) << c.text;
    EXPECT_EQ(parse.line, c.line) << c.text;
    EXPECT_EQ(parse.reason, c.reason) << c.text;
  }
}

TEST(MapFormatTest, ReadsAMapThatDdrescueWrote) {
  // ddrescue 1.27's own file, from `ddrescue -i 100000 -s 10000 disk.img out.img map`.
  const MapParse parse = ParseMap(
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -i 100000 -s 10000 disk.img out2.img m2.map\n"
      "# Start time:   2026-12-20 06:14:24\n"
      "# Current time: 2026-12-20 06:14:24\n"
      "# Finished\n"
      "# current_pos  current_status  current_pass\n"
      "0x000186A0     +               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x000186A0  ?\n"
      "0x000186A0  0x00002710  +\n"
      "0x0001ADB0  0x0014D250  ?\n");
  // The status is '+' though two blocks are still '?': the run was limited to 10000 bytes from
  // 100000. The parser doesn't hold the status line against the blocks, and such a map must be
  // taken.
  ASSERT_TRUE(parse.ok) << parse.reason;
  EXPECT_EQ(parse.blocks, (Blocks{{0, 100000, '?'}, {100000, 10000, '+'}, {110000, 1364560, '?'}}));
  EXPECT_EQ(parse.current_status, '+');
}

}  // namespace
}  // namespace images
