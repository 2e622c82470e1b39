/*
 * Checks which Action a command line leads to and what it leaves in the settings, then the two
 * settings helpers Makefilename and AllocateBuffer. A table of argument lists covers the decision
 * alone, while the single tests look at the stored values: defaults, override order, number
 * reading and name cutting. Each test starts from fresh Settings, so the expected defaults are
 * those of the type itself.
 */
#include "splitter/command_line.h"

#include <gtest/gtest.h>

#include <ostream>

namespace splitter {
namespace {

// One row of the table: the arguments after the program name and the Action they must give.
struct ParseCase {
  std::vector<std::string> args;
  Action action;
};

// A failing row shows as its command line.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << "zelbrin";
  // The quotes keep an empty argument visible, as in the rows that pass "" for the mode or an
  // option.
  for (const std::string& arg : c.args) *os << " '" << arg << "'";
}

// The instantiation below puts "Cases/" in front of this suite's name, which keeps its rows apart
// from the plain tests that also use ParseCommandLineTest.
class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, DecidesWhatToDo) {
  Settings settings;
  EXPECT_EQ(ParseCommandLine(GetParam().args, settings), GetParam().action);
}

// Several rows hold two faults at once to pin the order of the checks: "-b0" with mode X must
// report the buffer, "-v0" with mode X the mode. "-b" without digits counts as 0 and is refused
// like it, and "-v0" followed by "-v1" passes because the later value wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLineTest,
    ::testing::Values(ParseCase{{}, Action::kTooFewArguments},
                      ParseCase{{"S", "IN"}, Action::kTooFewArguments},
                      ParseCase{{"S", "IN", "OUT"}, Action::kSplit},
                      ParseCase{{"s", "IN", "OUT"}, Action::kSplit},
                      ParseCase{{"J", "IN", "OUT"}, Action::kJoin},
                      ParseCase{{"j", "IN", "OUT"}, Action::kJoin},
                      ParseCase{{"SS", "IN", "OUT"}, Action::kUnknownMode},
                      ParseCase{{"split", "IN", "OUT"}, Action::kUnknownMode},
                      ParseCase{{"", "IN", "OUT"}, Action::kUnknownMode},
                      ParseCase{{"X", "IN", "OUT"}, Action::kUnknownMode},
                      // A word after the destination shifts the roles: IN.DAT becomes the mode.
                      ParseCase{{"S", "IN.DAT", "OUT", "-n"}, Action::kUnknownMode},
                      // An unknown option is found before the mode is looked at.
                      ParseCase{{"-x", "X", "IN", "OUT"}, Action::kUnknownOption},
                      ParseCase{{"-", "S", "IN", "OUT"}, Action::kUnknownOption},
                      ParseCase{{"-n", "-q", "S", "IN", "OUT"}, Action::kUnknownOption},
                      // Candidates without a dash are passed over.
                      ParseCase{{"plain", "S", "IN", "OUT"}, Action::kSplit},
                      ParseCase{{"", "S", "IN", "OUT"}, Action::kSplit},
                      // The block size is refused before the mode, the disk size only for a split.
                      ParseCase{{"-b0", "X", "IN", "OUT"}, Action::kCantAllocate},
                      ParseCase{{"-b-5", "S", "IN", "OUT"}, Action::kCantAllocate},
                      ParseCase{{"-b", "J", "IN", "OUT"}, Action::kCantAllocate},
                      ParseCase{{"-v0", "S", "IN", "OUT"}, Action::kBadDiskSize},
                      ParseCase{{"-v-1", "-e", "S", "IN", "OUT"}, Action::kBadDiskSize},
                      ParseCase{{"-v0", "J", "IN", "OUT"}, Action::kJoin},
                      ParseCase{{"-v0", "X", "IN", "OUT"}, Action::kUnknownMode},
                      ParseCase{{"-v0", "-v1", "S", "IN", "OUT"}, Action::kSplit}));

// "B:Scolor" has no extension, so its base name equals the argument, while "PICTURE.DAT" loses
// ".DAT".
TEST(ParseCommandLineTest, ThreeArgumentsKeepTheDefaults) {
  Settings settings;
  ASSERT_EQ(ParseCommandLine({"S", "PICTURE.DAT", "B:Scolor"}, settings), Action::kSplit);
  EXPECT_EQ(settings.buffersize, 50000);
  EXPECT_EQ(settings.disksize, 727000);
  EXPECT_TRUE(settings.prompt);
  EXPECT_FALSE(settings.estimate);
  EXPECT_EQ(settings.inputname_org, "PICTURE.DAT");
  EXPECT_EQ(settings.outputname_org, "B:Scolor");
  EXPECT_EQ(settings.inputname, "PICTURE");
  EXPECT_EQ(settings.outputname, "B:Scolor");
}

TEST(ParseCommandLineTest, OptionsApplyLeftToRightInEitherCase) {
  Settings settings;
  ASSERT_EQ(
      ParseCommandLine({"-v100", "-B2000", "-V724k", "-nowait", "-Estimate", "s", "A.B.C", "D.E"},
                       settings),
      Action::kSplit);
  // "-V724k" overrides "-v100", and reading stops at the "k", which is no multiplier: the result
  // is 724.
  EXPECT_EQ(settings.disksize, 724);
  EXPECT_EQ(settings.buffersize, 2000);
  // Only the letter after the dash counts, so "-nowait" acts as "-n" and "-Estimate" as "-e".
  EXPECT_FALSE(settings.prompt);
  EXPECT_TRUE(settings.estimate);
  // Only the last extension goes: "A.B.C" becomes "A.B".
  EXPECT_EQ(settings.inputname, "A.B");
  EXPECT_EQ(settings.outputname, "D");
}

TEST(ParseCommandLineTest, NumbersReadLikeTheOptionValuesAre) {
  Settings settings;
  ASSERT_EQ(ParseCommandLine({"-v +12x", "-b99999999999", "S", "IN", "OUT"}, settings),
            Action::kSplit);
  // A leading blank and a plus sign are accepted, and the trailing "x" ends the number.
  EXPECT_EQ(settings.disksize, 12);
  // 99999999999 doesn't fit in 32 bits and is held at the largest value, not wrapped to a negative
  // one that would be refused as a buffer size.
  EXPECT_EQ(settings.buffersize, 2147483647);
}

TEST(ParseCommandLineTest, OptionsBeforeAnUnknownOneAreApplied) {
  Settings settings;
  ASSERT_EQ(ParseCommandLine({"-b10", "-z", "-v5", "S", "IN", "OUT"}, settings),
            Action::kUnknownOption);
  // Parsing stops at "-z": "-b10" before it has taken effect, "-v5" after it is never reached and
  // the default disk size stays.
  EXPECT_EQ(settings.buffersize, 10);
  EXPECT_EQ(settings.disksize, 727000);
}

// The source is 505 characters long, so a fixed buffer of a few hundred would cut it. The
// destination adds ".OUT" to it, and cutting that one extension must give back the source, ".DAT"
// included.
TEST(ParseCommandLineTest, NamesOfAnyLengthAreKeptWhole) {
  const std::string directory(300, 'd');
  const std::string source = directory + "/" + std::string(200, 'f') + ".DAT";
  Settings settings;
  ASSERT_EQ(ParseCommandLine({"J", source, source + ".OUT"}, settings), Action::kJoin);
  EXPECT_EQ(settings.inputname_org, source);
  EXPECT_EQ(settings.inputname, directory + "/" + std::string(200, 'f'));
  EXPECT_EQ(settings.outputname, source);
}

TEST(MakefilenameTest, WritesEachNameIntoVaripath) {
  Settings settings;
  EXPECT_EQ(Makefilename(settings, "DISK", -1), "DISK.CHK");
  EXPECT_EQ(settings.varipath, "DISK.CHK");
  // The addresses are compared because the result is a reference to varipath, not a copy: the next
  // call changes what an earlier result shows.
  EXPECT_EQ(&Makefilename(settings, "DISK", 10), &settings.varipath);
  EXPECT_EQ(settings.varipath, "DISK.Z10");
  // The base may be varipath itself.
  settings.varipath = "SET";
  // The base is passed by way of the same string that receives the name, so it must be read before
  // it is overwritten.
  EXPECT_EQ(Makefilename(settings, settings.varipath, 100), "SET.100");
}

TEST(AllocateBufferTest, RefusesSizesBelowOne) {
  Settings settings;
  settings.buffersize = 0;
  EXPECT_FALSE(AllocateBuffer(settings));
  settings.buffersize = -50000;
  EXPECT_FALSE(AllocateBuffer(settings));
  settings.buffersize = 1;
  EXPECT_TRUE(AllocateBuffer(settings));
  EXPECT_NE(settings.buffer, nullptr);
}

}  // namespace
}  // namespace splitter
