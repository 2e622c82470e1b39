/*
 * Checks the drawn output character for character, on a terminal and away from one. Drawn catches
 * what the picture writes in memory, and the tests that need times hand in a clock that reads a
 * local variable, so elapsed times and estimates come out exact. CellOf is checked by itself, on a
 * map set up by hand.
 */
#include "rescue/report/progress_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rescue {
namespace {

// A picture drawn onto a memory stream.
struct Drawn {
  Drawn() : out(open_memstream(&bytes, &size)), console(stdin, out) {}
  // Closing comes first: it can still write to the buffer, which open_memstream leaves to the
  // caller to free.
  ~Drawn() {
    std::fclose(out);
    std::free(bytes);
  }
  std::string Text() {
    // The buffer's address and length are brought up to date by a flush.
    std::fflush(out);
    return std::string(bytes, size);
  }
  // These two come before `out` because members are initialised in this order: they have to be
  // null and zero before open_memstream gets their addresses, and `console` needs the opened
  // stream.
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* out;
  common::Console console;
};

const std::string kScale =
    "0         10        20        30        40        50        60        70";

TEST(ProgressPictureTest, CellsTellHowATrackSideWasRead) {
  images::RescueMap map;
  map.Set(0, 4 * drives::kTrackSideSize, '+');                            // c00, c01
  map.Set(drives::SectorPosition(drives::FirstLba(1, 0) + 5), 512, '-');  // c00 h1: one sector bad
  map.Set(drives::SectorPosition(drives::FirstLba(0, 1)), drives::kTrackSideSize,
          '-');                                                       // c01 h0: all bad
  map.Set(drives::SectorPosition(drives::FirstLba(0, 2)), 512, '*');  // c02 h0: still to try
  EXPECT_EQ(CellOf(map, 0, 0, false), Cell::kWhole);
  EXPECT_EQ(CellOf(map, 0, 0, true), Cell::kRetried);
  EXPECT_EQ(CellOf(map, 1, 0, true), Cell::kPartly);
  EXPECT_EQ(CellOf(map, 0, 1, true), Cell::kNothing);
  EXPECT_EQ(CellOf(map, 1, 1, false), Cell::kWhole);
  // One '*' sector is enough to make a side count as not tried; head 1 was left as the new map has
  // it, wholly untried.
  EXPECT_EQ(CellOf(map, 0, 2, false), Cell::kNotTried);
  EXPECT_EQ(CellOf(map, 1, 2, false), Cell::kNotTried);
}

TEST(ProgressPictureTest, AwayFromATerminalEveryCylinderReadGetsALineAndThePictureFollows) {
  Drawn drawn;
  ProgressPicture picture(drawn.console, false);
  images::RescueMap map;
  map.Set(drives::kTrackSideSize * 2, drives::kDiskBytes,
          '+');  // a resume: cylinder 0 is all that is left
  picture.Begin(map);
  map.Set(0, drives::kTrackSideSize, '+');
  picture.SideDone(map, 0, 0, SideRead::kWhole);
  map.Set(drives::kTrackSideSize, drives::kTrackSideSize, '+');
  map.Set(drives::kTrackSideSize + 512, 512, '-');
  // Head 0 alone printed nothing yet. The line comes with head 1, whose second sector is bad,
  // which makes it 'x'.
  picture.SideDone(map, 1, 0, SideRead::kSectorBySector);
  for (int cylinder = 1; cylinder < drives::kCylinders; ++cylinder) {
    // Untouched sides add no lines, so the log holds cylinder 0 alone before the picture.
    picture.SideDone(map, 0, cylinder, SideRead::kUntouched);
    picture.SideDone(map, 1, cylinder, SideRead::kUntouched);
  }
  picture.Trying(5, 1, 4);  // shown on a terminal only
  picture.End(map);
  EXPECT_EQ(drawn.Text(), "cylinder  0: .x\n\n" + kScale + "\n." + std::string(79, '.') + "\nx" +
                              std::string(79, '.') + "\n");
}

TEST(ProgressPictureTest, OnATerminalThePictureIsRedrawnInPlaceWithTheLiveLine) {
  Drawn drawn;
  double now = 100;
  ProgressPicture picture(drawn.console, true, [&now] { return now; });
  images::RescueMap map;
  picture.Begin(map);
  const std::string blank(80, ' ');
  EXPECT_EQ(drawn.Text(), kScale + "\n" + blank + "\n" + blank + "\n\n");
  now = 102;
  map.Set(0, drives::kTrackSideSize, '+');
  picture.SideDone(map, 0, 0, SideRead::kWhole);
  const std::string row0 = "." + std::string(79, ' ');
  // 2 s for one request: 159 sides to come, 5 min 18 s.
  const std::string after_side = "\033[3A\r" + row0 + "\n" + blank +
                                 "\n\033[K0:02  pass 1  read 18  unread 0  to try 2,862  about "
                                 "5:18 left\n";
  EXPECT_EQ(drawn.Text(), kScale + "\n" + blank + "\n" + blank + "\n\n" + after_side);
  now = 103;
  // The second request, at 3 s: 1.5 s each for 159 sides is 238.5 s, shown as 3:58.
  picture.Trying(18, 2, 4);
  picture.End(map);
  EXPECT_EQ(drawn.Text(), kScale + "\n" + blank + "\n" + blank + "\n\n" + after_side + "\033[3A\r" +
                              row0 + "\n" + blank +
                              // Two spaces apart it would be 83 columns wide.
                              "\n\033[K0:03 pass 1 read 18 unread 0 to try 2,862 about 3:58 "
                              "left c00 h1 s01: try 2 of 4\n" +
                              "\033[3A\r" + row0 + "\n" + blank + "\n\033[K");
}

// The live line of each try, as drawn last.
std::string LastLiveLine(const std::string& drawn) {
  const std::size_t at = drawn.rfind("\033[K");
  // Skips the three characters of the sequence; the line break at the end stays in.
  return at == std::string::npos ? drawn : drawn.substr(at + 3);
}

TEST(ProgressPictureTest, TheLiveLineIsNeverWiderThanThePicture) {
  struct Case {
    double seconds;  // since the reading began, at its one request
    int attempt;
    int attempts;
    std::string line;
  };
  // Two spaces apart it would be 86, 98 and 101 columns wide.
  const Case cases[] = {
      {1, 2, 4,
       "0:01 pass 3 read 0 unread 0 to try 2,880 about 2:40 left c79 h1 s18: try 2 of 4\n"},
      {1000, 2, 101,
       "16:40 pass 3 read 0 unread 0 to try 2,880 44:26:40 left c79 h1 s18 try 2/101\n"},
      // Hours of retries are cut at the picture's width.
      {4000, 101, 101,
       "1:06:40 pass 3 read 0 unread 0 to try 2,880 177:46:40 left c79 h1 s18 try 101/10\n"},
  };
  for (const Case& c : cases) {
    Drawn drawn;
    double now = 0;
    ProgressPicture picture(drawn.console, true, [&now] { return now; });
    // Nothing is read yet, so 160 sides are 160 requests at the time of the one made: 1,000 s each
    // is 160,000 s, or 44:26:40.
    const images::RescueMap map;
    picture.Begin(map);
    picture.Pass(3, c.attempts - 1);
    now = c.seconds;
    picture.Trying(2879, c.attempt, c.attempts);
    EXPECT_EQ(LastLiveLine(drawn.Text()), c.line);
    // 80 columns and the line break.
    EXPECT_LE(c.line.size(), 81u);
  }
}

}  // namespace
}  // namespace rescue
