/*
 * Pins down what ParseCommandLine answers and which settings it leaves, with tables of argument
 * vectors. The first test looks at action and message alone, the second at the settings after
 * accepted options, and the third at a long file name. The expected texts are written out in full
 * rather than taken from the program's constants, so a changed wording fails here.
 */
#include "imager/command_line.h"

#include <gtest/gtest.h>

namespace trakkel {
namespace {

CommandLine Parse(const std::vector<std::string>& args, Settings& settings) {
  return ParseCommandLine(args, settings);
}

// Rows with two faults show which check comes first: "/q Q A: X" has a bad option and a bad mode,
// and the mode is told. In "/a R A:" the three arguments fill the fixed places, so "/a" is read as
// the mode and refused. The size rows sit one byte below the limit, 18431 plain and 18859 with
// "/m", while mode W takes 18431.
TEST(CommandLineTest, ChecksCountModeDriveThenOptionsInThatOrder) {
  const struct {
    std::vector<std::string> args;
    Action action;
    const char* message;
  } cases[] = {
      {{}, Action::kUsage, ""},
      {{"R", "A:"}, Action::kUsage, ""},
      {{"/A"}, Action::kInfo, ""},
      {{"/ax"}, Action::kInfo, ""},
      {{"/b"}, Action::kUsage, ""},
      {{"/a", "R", "A:"}, Action::kRefused, "\nUnknown mode!\n"},
      {{"/q", "Q", "A:", "X"}, Action::kRefused, "\nUnknown mode!\n"},
      {{"", "A:", "X"}, Action::kRefused, "\nUnknown mode!\n"},
      {{"R", "C:", "X"}, Action::kRefused, "\nWrong drive!\n"},
      {{"R", "A:\\", "X"}, Action::kRefused, "\nWrong drive!\n"},
      {{"R", "", "X"}, Action::kRefused, "\nWrong drive!\n"},
      {{"/q", "R", "A:", "X"}, Action::kRefused, "\nUnknown option!\n"},
      {{"m", "R", "A:", "X"}, Action::kRefused, "\nUnknown option!\n"},
      {{"/", "R", "A:", "X"}, Action::kRefused, "\nUnknown option!\n"},
      {{"/c", "R", "A:", "X"}, Action::kRefused, "\nWrong drive in copy option\n"},
      {{"/cx", "R", "A:", "X"}, Action::kRefused, "\nWrong drive in copy option\n"},
      {{"/vW", "R", "A:", "X"}, Action::kRefused, "\nUnknown verify option\n"},
      {{"/VC", "R", "A:", "X"}, Action::kRefused, "\nUnknown verify option\n"},
      {{"/m", "/a", "/q", "R", "A:", "X"}, Action::kInfo, ""},
      {{"/q", "/a", "R", "A:", "X"}, Action::kRefused, "\nUnknown option!\n"},
      {{"/s18431", "R", "A:", "X"},
       Action::kRefused,
       "\nSplit size too small: a part must hold at least one track (18432 bytes)\n"},
      {{"/s-5", "R", "A:", "X"},
       Action::kRefused,
       "\nSplit size too small: a part must hold at least one track (18432 bytes)\n"},
      {{"/m", "/s18859", "R", "A:", "X"},
       Action::kRefused,
       "\nSplit size too small: a part must hold at least one track (18860 bytes with /m)\n"},
      {{"/m", "/s-2147483648", "R", "A:", "X"},
       Action::kRefused,
       "\nSplit size too small: a part must hold at least one track (18860 bytes with /m)\n"},
      {{"/s18431", "W", "A:", "X"}, Action::kRun, ""},
      {{"r", "a", "X"}, Action::kRun, ""},
      {{"write", "b:", "X"}, Action::kRun, ""},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, since the parser changes only what the arguments name and an
    // earlier row would show through.
    Settings settings;
    const CommandLine result = Parse(c.args, settings);
    std::string line;
    for (const auto& arg : c.args) line += arg + " ";
    EXPECT_EQ(result.action, c.action) << line;
    EXPECT_EQ(result.message, c.message) << line;
  }
}

TEST(CommandLineTest, OptionsSetTheRunSettingsLeftToRight) {
  // The initial values are the settings expected without options, so a row names only what its
  // options change; the empty first row checks them by themselves.
  struct Expected {
    bool macbin = false;
    std::int32_t splitsize = 2000000;
    int erasemode = 0;
    bool copy = false;
    int copydrive = 0;
    bool vcopydisk = false, vwritedisk = false, force = false;
  };
  // Pairs of options show that the later one wins: "/dl /d" ends at erase mode 1. The container's
  // 428 bytes come off after all options are read, so "/m /r" keeps the full 2000000 while "/r /M"
  // gives 1999572.
  const struct {
    std::vector<std::string> options;
    Expected expected;
  } cases[] = {
      {{}, {}},
      {{"/m", "/r"}, {.macbin = false}},
      {{"/r", "/M"}, {.macbin = true, .splitsize = 2000000 - 428}},
      {{"/s"}, {.splitsize = 729000}},
      {{"/s0"}, {.splitsize = 729000}},
      {{"/sX"}, {.splitsize = 729000}},
      {{"/S737280"}, {.splitsize = 737280}},
      {{"/s100000", "/s737280k"}, {.splitsize = 737280}},
      {{"/dl", "/d"}, {.erasemode = 1}},
      {{"/D", "/dLx"}, {.erasemode = 2}},
      {{"/cA"}, {.copy = true, .copydrive = 0}},
      {{"/Cb"}, {.copy = true, .copydrive = 1}},
      {{"/vc", "/Vw"}, {.vcopydisk = true, .vwritedisk = true}},
      {{"/force"}, {.force = true}},
  };
  for (const auto& c : cases) {
    Settings settings;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"R", "B:", "DISK.IMG"});
    // Without kRun the settings mean nothing, so a failure here ends the whole test and the
    // remaining rows don't run.
    ASSERT_EQ(Parse(args, settings).action, Action::kRun);
    const Expected& e = c.expected;
    std::string line;
    for (const auto& arg : c.options) line += arg + " ";
    // The formats are compared by address, as the settings point at one of the two shared format
    // objects.
    EXPECT_EQ(settings.format, e.macbin ? &images::kContainerImage : &images::kRawImage) << line;
    EXPECT_EQ(settings.splitsize, e.splitsize) << line;
    // Bytes short of a whole track are dropped: 729000 gives 39 tracks, and 737280 exactly 40.
    EXPECT_EQ(settings.tracksize, e.splitsize / 18432) << line;
    EXPECT_EQ(settings.erasemode, e.erasemode) << line;
    EXPECT_EQ(settings.copy, e.copy) << line;
    EXPECT_EQ(settings.copydrive, e.copydrive) << line;
    EXPECT_EQ(settings.vcopydisk, e.vcopydisk) << line;
    EXPECT_EQ(settings.vwritedisk, e.vwritedisk) << line;
    EXPECT_EQ(settings.access.force, e.force) << line;
    // Drive and file are the same in each row, so these two show that no option disturbs them.
    EXPECT_EQ(settings.drive, 1);
    EXPECT_EQ(settings.destfile, "DISK");
  }
}

// The base name of 300 characters has to come back complete, with only ".IMG" cut off.
TEST(CommandLineTest, AnArgumentOfAnyLengthIsKeptWhole) {
  Settings settings;
  const std::string base(300, 'x');
  ASSERT_EQ(Parse({"R", "A:", base + ".IMG"}, settings).action, Action::kRun);
  EXPECT_EQ(settings.destfile, base);
}

}  // namespace
}  // namespace trakkel
