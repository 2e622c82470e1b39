// One real job of each program under valgrind's memcheck: a read of a
// virtual diskette, a conversion, a split and a join, a rescue that goes on
// from a map. Any invalid read or
// write, use of uninitialised memory or leak fails the row with valgrind's
// report. Skipped where valgrind is missing, and in a sanitizer build, whose
// programs valgrind can't run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define TRAKKEL_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRAKKEL_SANITIZER_BUILD 1
#endif
#endif

namespace {

using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// valgrind is slow; a job that takes longer than this is stuck.
constexpr int kTimeoutSeconds = 240;
constexpr int kValgrindFound = 99;
constexpr std::size_t kDiskSize = 1474560;

bool HaveValgrind() {
  RunOptions options;
  options.no_input = true;
  return RunProgram("/usr/bin/env", {"valgrind", "--version"}, options).exit_code == 0;
}

struct Job {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;
  std::string input;
  std::function<void(const TempDir&)> check;  // what the job wrote
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

std::string Data() {
  std::string bytes(2500, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

class Valgrind : public ::testing::TestWithParam<Job> {};

TEST_P(Valgrind, MemcheckFindsNothing) {
#ifdef TRAKKEL_SANITIZER_BUILD
  GTEST_SKIP() << "a sanitizer build: valgrind can't run its programs";
#endif
  if (!HaveValgrind()) GTEST_SKIP() << "valgrind is not installed";
  const Job& job = GetParam();
  TempDir dir;
  job.make(dir);
  // Under timeout(1), so a job that hangs fails instead of stopping the suite.
  std::vector<std::string> args = {"-k", "5", std::to_string(kTimeoutSeconds), "valgrind", "-q",
                                   "--error-exitcode=" + std::to_string(kValgrindFound),
                                   "--leak-check=full", ProgramPath(job.program)};
  args.insert(args.end(), job.args.begin(), job.args.end());
  RunOptions options;
  options.cwd = dir.path();
  options.input = job.input;
  options.env["TRAKKEL_DRIVE_A"] = dir / "a.img";
  options.env["COMSPEC"] = std::nullopt;
  const RunResult result = RunProgram("/usr/bin/timeout", args, options);
  EXPECT_NE(result.exit_code, kValgrindFound) << result.err;
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(result.err, "");
  job.check(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, Valgrind,
    ::testing::Values(
        Job{"TrakkelReadsAVirtualDiskette", "trakkel", {"/s", "/m", "R", "A:", "DISK"},
            [](const TempDir& dir) { WriteFile(dir / "a.img", PatternDisk()); }, "\n",
            [](const TempDir& dir) {
              const std::string whole =
                  ReadFile(dir / "DISK.ZLB") + ReadFile(dir / "DISK.Z01") + ReadFile(dir / "DISK.Z02");
              EXPECT_EQ(ReadFile(dir / "DISK.CHK"), "Number_of_disks = 3\n");
              EXPECT_TRUE(whole.size() == 212 + kDiskSize + 428 &&
                          whole.substr(212, kDiskSize) == PatternDisk());
            }},
        Job{"MorfexRawToContainer", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
            [](const TempDir& dir) { WriteFile(dir / "IN.RAW", PatternDisk()); }, "",
            [](const TempDir& dir) {
              const std::string container = ReadFile(dir / "OUT.BIN");
              EXPECT_TRUE(container.size() == 212 + kDiskSize + 428 &&
                          container.substr(212, kDiskSize) == PatternDisk());
            }},
        Job{"ZelbrinSplit", "zelbrin", {"-v1000", "-b300", "S", "IN", "SET"},
            [](const TempDir& dir) { WriteFile(dir / "IN", Data()); }, "\n\n\n",
            [](const TempDir& dir) {
              EXPECT_EQ(ReadFile(dir / "SET.CHK"), "NUMBEROFDISKS = 3 ");
              EXPECT_TRUE(ReadFile(dir / "SET.ZLB") + ReadFile(dir / "SET.Z01") + ReadFile(dir / "SET.Z02") ==
                          Data());
            }},
        Job{"ZelbrinJoin", "zelbrin", {"-b300", "J", "SET", "OUT"},
            [](const TempDir& dir) {
              const std::string data = Data();
              WriteFile(dir / "SET.CHK", "NUMBEROFDISKS = 3 ");
              WriteFile(dir / "SET.ZLB", data.substr(0, 1000));
              WriteFile(dir / "SET.Z01", data.substr(1000, 1000));
              WriteFile(dir / "SET.Z02", data.substr(2000));
            },
            "\n\n\n", [](const TempDir& dir) { EXPECT_TRUE(ReadFile(dir / "OUT") == Data()); }},
        // A map with every status, blocks that cut sectors, an image that
        // ends early: the rescue reads the rest whole, sector by sector and
        // in part sectors.
        Job{"TrakkelRescueGoesOnFromAMap", "trakkel-rescue", {"A:", "OUT.img"},
            [](const TempDir& dir) {
              WriteFile(dir / "a.img", PatternDisk());
              WriteFile(dir / "OUT.img", PatternDisk().substr(0, 700000));
              WriteFile(dir / "OUT.img.map",
                        "0x0 ?\n0 100000 +\n100000 9216 *\n109216 300 -\n109516 200000 +\n"
                        "309516 1000 /\n310516 389484 +\n700000 774560 ?\n");
            },
            "\n", [](const TempDir& dir) { EXPECT_TRUE(ReadFile(dir / "OUT.img") == PatternDisk()); }},
        // A batch into a box that holds the disk in part: the disk found in
        // its image, read on into it, its row of summary.csv read back and
        // updated.
        Job{"TrakkelRescueBatchGoesOnInTheBox", "trakkel-rescue", {"--batch=box", "A:"},
            [](const TempDir& dir) {
              WriteFile(dir / "a.img", PatternDisk());
              std::filesystem::create_directory(dir / "box");
              WriteFile(dir / "box/DISK001.img", PatternDisk().substr(0, 700416));
              WriteFile(dir / "box/DISK001.img.map", "0x0 ?\n0 700416 +\n700416 774144 ?\n");
              WriteFile(dir / "box/summary.csv",
                        "disk,image,volume,files,unread_sectors,damaged_files,status\n"
                        "1,DISK001.img,,,1512,,\n");
            },
            "\nq\n",
            [](const TempDir& dir) {
              EXPECT_TRUE(ReadFile(dir / "box/DISK001.img") == PatternDisk());
              EXPECT_EQ(ReadFile(dir / "box/summary.csv"),
                        "disk,image,volume,files,unread_sectors,damaged_files,status\n"
                        "1,DISK001.img,,,0,,\n");
            }}),
    [](const ::testing::TestParamInfo<Job>& info) { return info.param.name; });

}  // namespace
