// A run that reads nothing changes nothing, end to end: trakkel R with no
// disk in the drive leaves an earlier image or split set of that name as
// it was (no member removed), and zelbrin J leaves an existing destination
// whole while part 0 of the set can't be opened. Each row shows the exact
// output, the exit status and that no file in the directory changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::ExpectFiles;
using testing_support::kReadPrompt;
using testing_support::PatternBytes;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFails;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WriteFile;

// What stands in drive A:'s place: nothing, an empty file, 100 bytes.
enum class NoDisk { kMissing, kEmpty, kShort };

struct UntouchedRow {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string input;
  std::function<void(const TempDir&)> make;
  std::string out;
  int exit_code;
};

void PrintTo(const UntouchedRow& row, std::ostream* os) { *os << row.name; }

class NothingReadNothingChanged : public ::testing::TestWithParam<UntouchedRow> {};

TEST_P(NothingReadNothingChanged, EveryFileStaysAsItWas) {
  const UntouchedRow& row = GetParam();
  TempDir dir;
  row.make(dir);
  const auto before = Snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  options.input = row.input;
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  options.env["TRAKKEL_DRIVE_B"] = std::nullopt;
  const RunResult result = RunProgram(ProgramPath(row.program), row.args, options);
  EXPECT_EQ(result.exit_code, row.exit_code) << Transcript(result);
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), {});
}

// The earlier read of another disk, under the names this run would write.
void EarlierFiles(const TempDir& dir, NoDisk drive) {
  WriteFile(dir / "GOOD.CHK", "earlier info file\n");
  WriteFile(dir / "GOOD.ZLB", PatternBytes(718848, 1));
  WriteFile(dir / "GOOD.Z01", PatternBytes(718848, 2));
  WriteFile(dir / "GOOD.Z02", PatternBytes(36864, 3));
  WriteFile(dir / "D.RAW", PatternDisk(7));
  WriteFile(dir / "D.BIN", "an earlier container");
  if (drive == NoDisk::kEmpty) WriteFile(dir / "a.img", "");
  if (drive == NoDisk::kShort) WriteFile(dir / "a.img", std::string(100, 'x'));
}

std::vector<UntouchedRow> Rows() {
  std::vector<UntouchedRow> rows;
  const struct {
    const char* name;
    NoDisk drive;
    const char* failure;
  } drives[] = {{"Missing", NoDisk::kMissing, "Bios error %x80"},
                {"Empty", NoDisk::kEmpty, "Sector not found error"},
                {"Of100Bytes", NoDisk::kShort, "Sector not found error"}};
  const struct {
    const char* name;
    std::vector<std::string> args;
  } reads[] = {{"SplitSet", {"/s", "R", "A:", "GOOD"}},
               {"RawImage", {"R", "A:", "D"}},
               {"Container", {"/m", "R", "A:", "D"}}};
  for (const auto& drive : drives) {
    for (const auto& read : reads) {
      const NoDisk kind = drive.drive;
      rows.push_back({std::string("Trakkel") + read.name + "DriveDisk" + drive.name, "trakkel",
                      read.args, "\n", [kind](const TempDir& dir) { EarlierFiles(dir, kind); },
                      kReadPrompt + ReadFails(0, drive.failure), 1});
    }
  }
  const std::string join_prompt =
      "\n Zelbrin v1.32 - splits files across diskettes and joins them\n\n"
      " Please insert disk 1 and press return\n";
  const auto set_without_part0 = [](const TempDir& dir, bool fifo) {
    WriteFile(dir / "keep.dat", PatternBytes(1000000, 4));
    ::mkdir((dir / "j").c_str(), 0777);
    WriteFile(dir / "j/OLD.CHK", "NUMBEROFDISKS = 2 ");
    WriteFile(dir / "j/OLD.Z01", PatternBytes(2000, 5));
    if (fifo) ::mkfifo((dir / "j/OLD.ZLB").c_str(), 0666);
  };
  rows.push_back({"ZelbrinJoinPart0Missing",
                  "zelbrin",
                  {"J", "j/OLD", "keep.dat"},
                  "\nq\n",
                  [=](const TempDir& dir) { set_without_part0(dir, false); },
                  join_prompt + " Can't open inputfile j/OLD.ZLB, enter R to retry, Q to quit:",
                  1});
  rows.push_back({"ZelbrinJoinPart0AFifo",
                  "zelbrin",
                  {"J", "j/OLD", "keep.dat"},
                  "\n",
                  [=](const TempDir& dir) { set_without_part0(dir, true); },
                  join_prompt + " Can't open inputfile j/OLD.ZLB: it is not a regular file\n",
                  1});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, NothingReadNothingChanged, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<UntouchedRow>& info) {
                           return info.param.name;
                         });

}  // namespace
