// trakkel-rescue's outputs end to end: IMAGE, its map, the form's file and
// a batch's summary.csv are refused when one of them is the drive's medium
// (by any name), another output, or a file this rescue did not write; each
// row shows the exact message, the exit status, and that no file in the
// directory changed. Then what is allowed: a form's file the map records
// is replaced, stale temporary maps are removed, and what a volume's name
// holds reaches the terminal and summary.csv escaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/loop_device.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::Expected;
using testing_support::ExpectFiles;
using testing_support::FileExists;
using testing_support::FindTool;
using testing_support::LoopDevice;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

// A map of a whole disk in one block of `status`, as another run left it.
std::string MapOf(char status) {
  return std::string(
             "# Mapfile. Created by hand\n0x00000000     ?               1\n"
             "#      pos        size  status\n0x00000000  0x00168000  ") +
         status + "\n";
}

RunOptions InDir(const TempDir& dir, const std::string& input = "") {
  RunOptions options;
  options.cwd = dir.path();
  options.input = input;
  options.env["TRAKKEL_DRIVE_A"] = std::nullopt;
  options.env["TRAKKEL_DRIVE_B"] = std::nullopt;
  return options;
}

RunResult Rescue(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& input = "") {
  RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, InDir(dir, input));
  result.out = WithoutRescueTime(result.out);
  return result;
}

struct RefusedRow {
  std::string name;
  std::function<void(const TempDir&)> make;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class RescueOutputRefused : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RescueOutputRefused, WithItsMessageAndNothingChanged) {
  const RefusedRow& row = GetParam();
  TempDir dir;
  row.make(dir);
  const auto before = Snapshot(dir.path());
  const RunResult result = Rescue(dir, row.args, "\n");
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "trakkel-rescue: " + row.err + "\n");
  ExpectFiles(before, Snapshot(dir.path()), {});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RescueOutputRefused,
    ::testing::Values(
        // The resumed rescue of the disk d.dc42 would write its DiskCopy
        // file over the disk itself.
        RefusedRow{"FormFileIsTheDrive",
                   [](const TempDir& dir) {
                     WriteFile(dir / "d.dc42", PatternDisk(1));
                     WriteFile(dir / "d.img.map", MapOf('?'));
                   },
                   {"-n", "-f", "dc42", "d.dc42", "d.img"},
                   "d.dc42 is the disk in d.dc42: refusing to write it"},
        RefusedRow{"FormFileIsTheDriveByALink",
                   [](const TempDir& dir) {
                     WriteFile(dir / "disk.img", PatternDisk(1));
                     std::filesystem::create_symlink("disk.img", dir / "d.bin");
                     WriteFile(dir / "d.img.map", MapOf('?'));
                   },
                   {"-n", "-f", "macbinary", "disk.img", "d.img"},
                   "d.bin is the disk in disk.img: refusing to write it"},
        RefusedRow{"FormFileIsTheMap",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     WriteFile(dir / "d.dc42", MapOf('?'));
                   },
                   {"-n", "-f", "dc42", "-m", "d.dc42", "drive.img", "d.img"},
                   "d.dc42 is the map d.dc42: refusing to write over it"},
        RefusedRow{"FormFileIsTheMapThatIsNotThereYet",
                   [](const TempDir& dir) { WriteFile(dir / "drive.img", PatternDisk(1)); },
                   {"-n", "-f", "dc42", "-m", "./d.dc42", "drive.img", "d.img"},
                   "d.dc42 is the map ./d.dc42: refusing to write over it"},
        RefusedRow{"FormFileIsIMAGEUnderAnotherName",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     WriteFile(dir / "o.img", PatternDisk(1));
                     std::filesystem::create_hard_link(dir / "o.img", dir / "o.bin");
                     WriteFile(dir / "o.img.map", MapOf('+'));
                   },
                   {"-n", "-f", "macbinary", "drive.img", "o.img"},
                   "o.bin is o.img: refusing to write over it"},
        // A complete rescue: the user's own o.bin stands where -f
        // macbinary would write.
        RefusedRow{"UnrelatedFileWhereTheFormGoes",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     WriteFile(dir / "o.img", PatternDisk(1));
                     WriteFile(dir / "o.img.map", MapOf('+'));
                     WriteFile(dir / "o.bin", "precious\n");
                   },
                   {"-n", "-f", "macbinary", "drive.img", "o.img"},
                   "o.bin exists, and the map o.img.map does not record it as written by this "
                   "rescue: refusing to write over it (remove it, or name another IMAGE)"},
        RefusedRow{"MapIsTheDriveByAHardLink",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     std::filesystem::create_hard_link(dir / "drive.img", dir / "m");
                   },
                   {"-n", "-m", "m", "drive.img", "out.img"},
                   "the map m is the disk in drive.img: refusing to write it"},
        RefusedRow{"SummaryIsTheDrive",
                   [](const TempDir& dir) {
                     std::filesystem::create_directory(dir / "box");
                     WriteFile(dir / "box/summary.csv", PatternDisk(1));
                   },
                   {"-n", "--batch=box", "box/summary.csv"},
                   "box/summary.csv is the disk in box/summary.csv: refusing to write it"},
        RefusedRow{"SummaryIsTheDriveByALink",
                   [](const TempDir& dir) {
                     std::filesystem::create_directory(dir / "box");
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     std::filesystem::create_symlink("../drive.img", dir / "box/summary.csv");
                   },
                   {"-n", "--batch=box", "drive.img"},
                   "box/summary.csv is the disk in drive.img: refusing to write it"},
        RefusedRow{"BatchIntoAFile",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     WriteFile(dir / "afile", "not a directory\n");
                   },
                   {"-n", "--batch=afile", "drive.img"},
                   "can't create afile: Not a directory"},
        // Replacing the map would put a file where the link was: refused.
        RefusedRow{"MapIsASymbolicLink",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     WriteFile(dir / "real.map", MapOf('?'));
                     std::filesystem::create_symlink("real.map", dir / "out.img.map");
                   },
                   {"-n", "drive.img", "out.img"},
                   "the map out.img.map is a symbolic link: refusing to replace it (name the "
                   "file it points to with -m)"},
        RefusedRow{"ImageIsADanglingLink",
                   [](const TempDir& dir) {
                     WriteFile(dir / "drive.img", PatternDisk(1));
                     std::filesystem::create_symlink("nowhere/out.img", dir / "out.img");
                   },
                   {"-n", "drive.img", "out.img"},
                   "out.img is a symbolic link to a file that does not exist: refusing to "
                   "create it"}),
    [](const ::testing::TestParamInfo<RefusedRow>& info) { return info.param.name; });

// The drive is a loop device over IMAGE: a resume would write into its own
// source. Root only (losetup).
TEST(RescueOutputs, AnImageBehindTheLoopDeviceReadIsRefused) {
  TempDir dir;
  WriteFile(dir / "drive.img", PatternDisk(2));
  WriteFile(dir / "m1", MapOf('?'));
  const LoopDevice loop(dir / "drive.img");
  if (loop.device().empty()) GTEST_SKIP() << "no loop device (root only)";
  const auto before = Snapshot(dir.path());
  const RunResult result = Rescue(dir, {"-n", "-r", "0", "-m", "m1", loop.device(), "drive.img"});
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "trakkel-rescue: drive.img is the disk in " + loop.device() +
                            ": refusing to write into it\n");
  ExpectFiles(before, Snapshot(dir.path()), {});
}

// The form's file a run wrote is recorded in the map's heading (as a
// comment ddrescuelog passes over): the next run replaces it while it is
// as that run left it, and refuses it once anything else changed it.
TEST(RescueOutputs, AFormFileIsReplacedOnlyWhileItIsTheOneThisRescueWrote) {
  TempDir dir;
  WriteFile(dir / "drive.img", PatternDisk(4));
  const RunResult first = Rescue(dir, {"-n", "-f", "dc42", "drive.img", "d.img"});
  ASSERT_EQ(first.exit_code, 0) << Transcript(first);
  const std::string map = ReadFile(dir / "d.img.map");
  EXPECT_NE(map.find("\n# Form file: 1474644 bytes, modified "), std::string::npos) << map;
  EXPECT_NE(map.find(": d.dc42\n"), std::string::npos) << map;
  if (!FindTool("ddrescuelog").empty()) {
    const RunResult shown = RunTool("ddrescuelog", {"-t", "d.img.map"}, InDir(dir), "gddrescue");
    EXPECT_EQ(shown.exit_code, 0) << Transcript(shown);
  }
  const std::string dc42 = ReadFile(dir / "d.dc42");

  const RunResult again = Rescue(dir, {"-n", "-f", "dc42", "drive.img", "d.img"});
  EXPECT_EQ(again.exit_code, 0) << Transcript(again);
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(ReadFile(dir / "d.dc42") == dc42);

  // Another program rewrites the file with the same bytes: its time tells.
  std::filesystem::remove(dir / "d.dc42");
  WriteFile(dir / "d.dc42", dc42);
  struct stat info;
  ASSERT_EQ(::stat((dir / "d.dc42").c_str(), &info), 0);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "d.dc42").c_str(), times, 0), 0);
  const auto before = Snapshot(dir.path());
  const RunResult refused = Rescue(dir, {"-n", "-f", "dc42", "drive.img", "d.img"});
  EXPECT_EQ(refused.exit_code, 1) << Transcript(refused);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "trakkel-rescue: d.dc42 exists, and the map d.img.map does not record it as written "
            "by this rescue: refusing to write over it (remove it, or name another IMAGE)\n");
  ExpectFiles(before, Snapshot(dir.path()), {});
}

// kill -9 during a save leaves MAP.saving-XXXXXX: the next run removes what
// is a map of ours, and leaves a file of the user's that merely has such a
// name, and the user's own copy of the map (MAP.backup, six letters).
TEST(RescueOutputs, TemporaryMapsAKilledRunLeftAreRemoved) {
  TempDir dir;
  WriteFile(dir / "drive.img", PatternDisk(5));
  const std::string ours = "# Mapfile. Created by trakkel-rescue 0.1\n" + MapOf('?');
  WriteFile(dir / "out.img.map.saving-Ab3xZ9", ours);
  WriteFile(dir / "out.img.map.saving-notes1", "my notes\n");
  WriteFile(dir / "out.img.map.saving-Ab3xZ", ours);
  WriteFile(dir / "out.img.map.backup", ours);
  WriteFile(dir / "out.img.map.Ab3xZ9", ours);
  const auto before = Snapshot(dir.path());
  const RunResult result = Rescue(dir, {"-n", "drive.img", "out.img"});
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  ExpectFiles(before, Snapshot(dir.path()),
              {{"out.img", PatternDisk(5)}, {"out.img.map", std::nullopt}},
              {"out.img.map.saving-Ab3xZ9"});
}

// A closed standard output: the rescue is written whole, and the run fails
// with the message for a standard output that took nothing.
TEST(RescueOutputs, AClosedStandardOutputFailsTheRun) {
  TempDir dir;
  WriteFile(dir / "drive.img", PatternDisk(6));
  const auto before = Snapshot(dir.path());
  const RunResult result = RunProgram(
      "/bin/sh",
      {"-c", "exec \"$@\" >&-", "sh", ProgramPath("trakkel-rescue"), "-n", "drive.img", "out.img"},
      InDir(dir));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  EXPECT_EQ(result.err, "trakkel-rescue: write error on standard output\n");
  ExpectFiles(before, Snapshot(dir.path()),
              {{"out.img", PatternDisk(6)}, {"out.img.map", std::nullopt}});
}

// A volume name holding control characters, and one a spreadsheet would
// take for a formula: the terminal sees them as --list prints them, and
// summary.csv keeps them text.
struct NamedVolume {
  std::string name;
  std::string volume;  // as hformat gets it
  std::string image;   // the image named after it, in box
  std::string shown;   // as the texts show it
  std::string csv_row;
};

void PrintTo(const NamedVolume& row, std::ostream* os) { *os << row.name; }

class RescueVolumeName : public ::testing::TestWithParam<NamedVolume> {};

TEST_P(RescueVolumeName, IsEscapedInTheTableAndKeptTextInTheCsv) {
  const NamedVolume& row = GetParam();
  TempDir dir;
  const RunOptions options = InDir(dir);
  RunTool("truncate", {"-s", "1474560", "drive.img"}, options, "coreutils");
  RunTool("hformat", {"-l", row.volume, "drive.img"}, options, "hfsutils");
  const RunResult result = Rescue(dir, {"--batch=box", "drive.img"}, "\nq\n");
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Volume \"" + row.shown + "\": image box/" + row.image + ", map box/" +
                            row.image + ".map\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.out.find('\a'), std::string::npos);
  EXPECT_NE(result.out.find("   1  " + row.image + "  " + row.shown), std::string::npos)
      << result.out;
  const std::string csv =
      "disk,image,volume,files,unread_sectors,damaged_files,status\n" + row.csv_row;
  EXPECT_EQ(ReadFile(dir / "box/summary.csv"), csv);
  // A second batch reads the row back as the text it was: the disk is
  // found in its image, and summary.csv is written again as it stood.
  const RunResult again = Rescue(dir, {"--batch=box", "drive.img"}, "\nq\n");
  EXPECT_EQ(again.exit_code, 0) << Transcript(again);
  EXPECT_NE(again.out.find("This disk was read already, as " + row.image + ": not written again."),
            std::string::npos)
      << again.out;
  EXPECT_EQ(ReadFile(dir / "box/summary.csv"), csv);
  const RunResult listed = Rescue(dir, {"--list", "box/" + row.image});
  EXPECT_NE(listed.out.find(row.shown), std::string::npos) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RescueVolumeName,
    ::testing::Values(NamedVolume{"TerminalEscapes", "Evil\x1b]0;pwned\a", "Evil_]0;pwned_.img",
                                  "Evil\\x1B]0;pwned\\x07",
                                  "1,Evil_]0;pwned_.img,Evil\\x1B]0;pwned\\x07,0,0,0,\n"},
                      NamedVolume{"AFormula", "=cmd|' /C calc'!A0", "=cmd|' _C calc'!A0.img",
                                  "=cmd|' /C calc'!A0",
                                  "1,'=cmd|' _C calc'!A0.img,'=cmd|' /C calc'!A0,0,0,0,\n"}),
    [](const ::testing::TestParamInfo<NamedVolume>& info) { return info.param.name; });

}  // namespace
