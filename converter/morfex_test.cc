/*
 * Runs the whole converter in-process and checks what the user sees: the printed text, the exit
 * status and the files left behind. RunMorfex gives each run its own test console, so no output
 * carries over from one run to the next.
 */
#include "converter/morfex.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace converter {
namespace {

using testing_support::FileExists;
using testing_support::FileSize;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Transcript {
  int status;
  std::string out;
};

// The status is taken before the output is collected, since Morfex has to finish printing first.
Transcript RunMorfex(const std::vector<std::string>& args) {
  testing_support::TestConsole test;
  const int status = Morfex(args, test.console());
  return {status, test.Output()};
}

// The checks run in a fixed order, so the first of several faults is the
// one reported.
TEST(MorfexTest, TheFirstFaultInTheOrderOfChecksIsReported) {
  TempDir dir;
  WriteFile(dir / "short", "abc");
  const std::string banner = "Morfex V1.0\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status;
    bool destination_exists;  // afterwards
  };
  // Each row but the last has a later fault as well, such as the bad mode "xx" in the first four,
  // which must stay unreported. The destinations d3 and d4 exist afterwards because the file is
  // opened before mode and size are tested; for d1 the source fails first, and for d2 the
  // directory is missing.
  const Case cases[] = {
      {{"xx", dir / "missing", dir / "d1"}, "\nCan't open srcfile\n", 1, false},
      {{"xx", dir / "short", dir / "short"},
       "\nCan't convert, srcfile and destfile are the same file\n",
       1,
       true},
      {{"xx", dir / "short", dir / "no/d2"}, "\nCan't open destfile\n", 1, false},
      {{"xx", dir / "short", dir / "d3"}, "\nUnknown mode!\n", 2, true},
      {{"rm", dir / "short", dir / "d4"}, "\nCan't convert, file is not a raw file\n", 1, true},
  };
  for (const Case& c : cases) {
    const Transcript t = RunMorfex(c.args);
    EXPECT_EQ(t.out, banner + c.message) << c.args[2];
    EXPECT_EQ(t.status, c.status) << c.args[2];
    EXPECT_EQ(FileExists(c.args[2]), c.destination_exists) << c.args[2];
  }
  // The second row named this file as its own destination, so its three bytes show that it was not
  // emptied.
  EXPECT_EQ(FileSize(dir / "short"), 3);
}

TEST(MorfexTest, AConversionEndsWithStatusZeroAndOnlyTheBanner) {
  TempDir dir;
  WriteFile(dir / "disk.raw", testing_support::PatternDisk());
  const Transcript t = RunMorfex({"rm", dir / "disk.raw", dir / "disk.bin"});
  EXPECT_EQ(t.out, "Morfex V1.0\n");
  EXPECT_EQ(t.status, 0);
  // 212 header bytes, 1474560 disk bytes and 428 tail bytes.
  EXPECT_EQ(FileSize(dir / "disk.bin"), 1475200);
}

TEST(MorfexTest, OtherArgumentCountsGetTheUsageText) {
  const std::string usage =
      "Morfex V1.0\n"
      "\n Usage: Morfex <mode> <srcfile> <destfile>\n\n"
      " mode:   rm     Convert raw to Apple DiskCopy (Mbin)\n"
      "         mr     Convert Apple DiskCopy (Mbin) to raw\n\n";
  // None, one, two and four arguments: either side of the three that are accepted.
  for (const auto& args :
       {std::vector<std::string>{}, {"rm"}, {"rm", "a"}, {"rm", "a", "b", "c"}}) {
    const Transcript t = RunMorfex(args);
    EXPECT_EQ(t.out, usage) << args.size();
    EXPECT_EQ(t.status, 2) << args.size();
  }
}

}  // namespace
}  // namespace converter
