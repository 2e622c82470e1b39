/*
 * Runs split and join on real files in a temporary directory and compares texts, statuses and the
 * resulting bytes. The split and join tests fill a Settings through Prepare and call Split or Join
 * themselves, while the RunTest cases hand a whole command line to Run. A TestConsole supplies the
 * answers and collects the output.
 */
#include <gtest/gtest.h>

#include "splitter/join.h"
#include "splitter/run.h"
#include "splitter/split.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace splitter {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TestConsole;
using testing_support::WriteFile;

// Stands in for the command line in both directions: OUT is the base name a split writes and the
// one a join reads. buffersize must be set before AllocateBuffer, which takes the block's size
// from it.
void Prepare(Settings& settings, const TempDir& dir, std::int32_t disksize,
             std::int32_t buffersize) {
  settings.disksize = disksize;
  settings.buffersize = buffersize;
  settings.prompt = false;
  settings.inputname_org = dir / "IN";
  settings.outputname = dir / "OUT";
  settings.inputname = dir / "OUT";
  settings.outputname_org = dir / "JOINED";
  EXPECT_TRUE(AllocateBuffer(settings));
}

TEST(EstimatesplitTest, PrintsTheSixFigures) {
  Settings settings;
  // disksize keeps its default of 727000, which the expected text shows; 1 full part and a
  // remainder make the 2 disks.
  settings.filesize = 731321;
  settings.numberofdisks = 1;
  settings.numberofdisksleft = 4321;
  TestConsole test;
  Estimatesplit(settings, test.console());
  EXPECT_EQ(test.Output(),
            "\n Filesize:        731321\n Number of disks: 2\n Split:           1 * 727000\n"
            "                  1 * 4321\n\n");
}

TEST(SplitTest, DefaultsWriteTheFullAndTheRemainderPartThroughWholeAndPartialBlocks) {
  TempDir dir;
  const std::string source = testing_support::PatternBytes(727000 + 123457);
  WriteFile(dir / "IN", source);
  Settings settings;
  Prepare(settings, dir, 727000, 50000);
  TestConsole test;
  ASSERT_TRUE(Split(settings, test.console()).ok());
  EXPECT_EQ(test.Output(), "\n All Done\n");
  // Part 0 takes 14 whole blocks and one of 27000 bytes, the remainder two
  // whole blocks and one of 23457.
  EXPECT_EQ(ReadFile(dir / "OUT.CHK"), "NUMBEROFDISKS = 2 ");
  EXPECT_TRUE(ReadFile(dir / "OUT.ZLB") == source.substr(0, 727000));
  EXPECT_TRUE(ReadFile(dir / "OUT.Z01") == source.substr(727000));
  EXPECT_FALSE(testing_support::FileExists(dir / "OUT.Z02"));
  EXPECT_FALSE(settings.input.IsOpen());
  EXPECT_FALSE(settings.output.IsOpen());
}

TEST(SplitTest, SizesBeyondTwoGibibytesAreCounted) {
  TempDir dir;
  {
    // Sparse: takes no room on the disk.
    common::OutputFile out;
    ASSERT_EQ(out.Create(dir / "IN", {}), common::OutputStatus::kOpen);
  }
  // 5000000000 is more than 32 bits hold: 6877 parts of 727000 bytes take 4999579000, which leaves
  // 421000 for one more.
  ASSERT_EQ(truncate((dir / "IN").c_str(), 5'000'000'000LL), 0);
  Settings settings;
  Prepare(settings, dir, 727000, 50000);
  settings.estimate = true;
  TestConsole test;
  ASSERT_TRUE(Split(settings, test.console()).ok());
  EXPECT_EQ(
      test.Output(),
      "\n Filesize:        5000000000\n Number of disks: 6878\n Split:           6877 * 727000\n"
      "                  1 * 421000\n\n");
}

TEST(JoinTest, QuitKeepsThePartsJoinedSoFarAndClosesEverything) {
  TempDir dir;
  WriteFile(dir / "OUT.CHK", "NUMBEROFDISKS = 3 ");
  WriteFile(dir / "OUT.ZLB", "first ");
  WriteFile(dir / "OUT.Z01", "second");
  Settings settings;
  // With a 4-byte buffer each 6-byte part takes a whole block and a partial one. OUT.Z02 is
  // absent, so the Q answers its retry question.
  Prepare(settings, dir, 1, 4);
  TestConsole test("Q\n");
  const Outcome outcome = Join(settings, test.console());
  EXPECT_EQ(outcome.status, common::kExitFailed);
  EXPECT_EQ(outcome.message, "") << "a quit says nothing more";
  EXPECT_EQ(ReadFile(dir / "JOINED"), "first second");
  EXPECT_FALSE(settings.input.IsOpen());
  EXPECT_FALSE(settings.output.IsOpen());
}

TEST(RunTest, SplitsAndJoinsInOneProcess) {
  TempDir dir;
  const std::string source(10007, 'z');
  WriteFile(dir / "IN.DAT", source);
  {
    // 10007 bytes at 4000 per disk make three parts, so three prompts take a Return each.
    TestConsole test("\n\n\n");
    EXPECT_EQ(
        splitter::Run({"-v4000", "-b999", "S", dir / "IN.DAT", dir / "SET.OUT"}, test.console()),
        common::kExitDone);
  }
  TestConsole test;
  EXPECT_EQ(splitter::Run({"-n", "J", dir / "SET.ZLB", dir / "BACK"}, test.console()),
            common::kExitDone);
  EXPECT_EQ(ReadFile(dir / "BACK"), source);
  EXPECT_EQ(test.Output(),
            "\n Zelbrin v1.32 - splits files across diskettes and joins them\n\n All done\n\n");
}

TEST(RunTest, ExitStatusTellsRefusedFromFailed) {
  TempDir dir;
  TestConsole a, b, c, d;
  // The first three command lines are refused as such; the last is well formed and fails on its
  // missing input.
  EXPECT_EQ(splitter::Run({"S", "IN"}, a.console()), common::kExitUsage);
  EXPECT_EQ(splitter::Run({"-b0", "S", "IN", "OUT"}, b.console()), common::kExitUsage);
  EXPECT_EQ(splitter::Run({"-v0", "S", "IN", "OUT"}, c.console()), common::kExitUsage);
  EXPECT_EQ(splitter::Run({"S", dir / "MISSING", dir / "OUT"}, d.console()), common::kExitFailed);
}

}  // namespace
}  // namespace splitter
