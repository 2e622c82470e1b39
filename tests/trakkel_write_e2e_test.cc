// trakkel mode W end to end: the built program writes a raw image or a
// container onto a virtual diskette (an image file bound to drive A: or
// B:); standard output is compared byte for byte, and the diskette is
// checked for what it holds afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::kAllDone;
using testing_support::kCylinderBytes;
using testing_support::kDiskBytes;
using testing_support::kReadPrompt;
using testing_support::ContainerOf;
using testing_support::Cylinders;
using testing_support::FilesIn;
using testing_support::FileSize;
using testing_support::FindTool;
using testing_support::PlaceLinked;
using testing_support::PatternDisk;
using testing_support::ReadFile;
using testing_support::ReadProgress;
using testing_support::RequestFailure;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTrakkel;
using testing_support::TempDir;
using testing_support::TrakkelOptions;
using testing_support::Transcript;
using testing_support::WriteFails;
using testing_support::WriteFile;
using testing_support::WriteProgress;

const std::string kCompleteWrite = WriteProgress(0, 80);
const std::string kCantOpenInput = "\nCan't open input file \n";

std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// A working directory with the image files, and a diskette in drive A:
// that holds another disk than the images, so every cylinder written or
// left alone shows.
class TrakkelWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(drive_a_, old_disk_); }

  RunOptions Options() const { return TrakkelOptions(work_.path(), drive_a_); }
  // trakkel OPTIONS W A: DISK
  RunResult Write(std::vector<std::string> options, const std::string& name = "DISK") const {
    options.insert(options.end(), {"W", "A:", name});
    return RunTrakkel(options, Options());
  }
  void ExpectDisketteHolds(const std::string& bytes, const std::string& drive) const {
    EXPECT_EQ(FileSize(drive), kDiskBytes);
    EXPECT_TRUE(ReadFile(drive) == bytes) << "the diskette does not hold what it should";
  }
  void ExpectDisketteUnchanged() const { ExpectDisketteHolds(old_disk_, drive_a_); }

  TempDir work_;
  TempDir media_;
  const std::string disk_ = PatternDisk();
  const std::string old_disk_ = PatternDisk(99);
  const std::string drive_a_ = media_ / "drive-a.img";
};

TEST_F(TrakkelWriteTest, ARawImageAndAContainerOfOneDiskLeaveTheSameDiskette) {
  const std::string container = ContainerOf(disk_);
  const struct {
    std::vector<std::string> options;
    std::string file, bytes;
  } cases[] = {
      {{}, "DISK.RAW", disk_},
      {{"/r"}, "DISK.RAW", disk_},
      {{"/m", "/r"}, "DISK.RAW", disk_},
      {{"/m"}, "DISK.BIN", container},
      {{"/M"}, "DISK.BIN", container},
      {{"/r", "/m"}, "DISK.BIN", container},
      // Verification is silent when every track side verifies.
      {{"/vw"}, "DISK.RAW", disk_},
      {{"/Vw", "/m"}, "DISK.BIN", container},
      // Options of mode R are accepted and change nothing here, a split
      // size too small for a read included.
      {{"/s", "/cA", "/d", "/vc"}, "DISK.RAW", disk_},
      {{"/dl", "/cb", "/s18432"}, "DISK.RAW", disk_},
      {{"/s18431"}, "DISK.RAW", disk_},
      {{"/s-5", "/m"}, "DISK.BIN", container},
      {{"/f"}, "DISK.RAW", disk_},
      {{"/force", "/dlx"}, "DISK.RAW", disk_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.options) + " W A: DISK");
    TempDir cwd;
    const std::string drive = cwd / "drive.img";
    WriteFile(drive, old_disk_);
    WriteFile(cwd / c.file, c.bytes);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"W", "A:", "DISK"});
    const RunResult result = RunTrakkel(args, TrakkelOptions(cwd.path(), drive));
    EXPECT_EQ(result.out, kCompleteWrite);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectDisketteHolds(disk_, drive);
    EXPECT_TRUE(ReadFile(cwd / c.file) == c.bytes) << "the image file was changed";
    EXPECT_EQ(FilesIn(cwd.path()), (std::set<std::string>{c.file, "drive.img"}));
  }
}

TEST_F(TrakkelWriteTest, ModeAndDriveSpellingsAndDriveB) {
  WriteFile(work_ / "DISK.RAW", disk_);
  const std::string drive_b = media_ / "drive-b.img";
  const struct {
    std::string mode, drive;
    bool b;
  } cases[] = {
      {"W", "A:", false}, {"w", "a", false}, {"Write", "A", false}, {"w", "a:", false},
      {"W", "B:", true},  {"w", "b", true},  {"wx", "B", true},     {"W", "b:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.drive);
    WriteFile(drive_a_, old_disk_);
    WriteFile(drive_b, old_disk_);
    const RunResult result =
        RunTrakkel({c.mode, c.drive, "DISK"}, TrakkelOptions(work_.path(), drive_a_, drive_b));
    EXPECT_EQ(result.out, kCompleteWrite);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectDisketteHolds(c.b ? disk_ : old_disk_, drive_b);
    ExpectDisketteHolds(c.b ? old_disk_ : disk_, drive_a_);
  }
}

TEST_F(TrakkelWriteTest, AReadAfterTheWriteGivesTheImageBack) {
  WriteFile(work_ / "DISK.RAW", disk_);
  const RunResult write = Write({});
  ASSERT_EQ(write.exit_code, 0) << Transcript(write);
  const RunResult read = RunTrakkel({"R", "A:", "BACK"}, Options());
  EXPECT_EQ(read.out, kReadPrompt + ReadProgress(0, 80) + kAllDone);
  ASSERT_EQ(read.exit_code, 0) << Transcript(read);
  EXPECT_TRUE(ReadFile(work_ / "BACK.RAW") == disk_);

  // A container read from one diskette, written onto another and read again.
  const RunResult container = RunTrakkel({"/m", "R", "A:", "COPY"}, Options());
  ASSERT_EQ(container.exit_code, 0) << Transcript(container);
  WriteFile(drive_a_, old_disk_);
  const RunResult rewrite = Write({"/m"}, "COPY");
  EXPECT_EQ(rewrite.out, kCompleteWrite);
  ASSERT_EQ(rewrite.exit_code, 0) << Transcript(rewrite);
  ExpectDisketteHolds(disk_, drive_a_);
}

TEST_F(TrakkelWriteTest, OnlyTheFirstDiskOfALongerImageIsWritten) {
  const struct {
    std::vector<std::string> options;
    std::string file, bytes;
  } cases[] = {
      {{}, "DISK.RAW", disk_ + std::string(5000, 'x')},
      {{}, "DISK.RAW", disk_ + PatternDisk(5)},
      {{"/m"}, "DISK.BIN", ContainerOf(disk_) + std::string(5000, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " of " + std::to_string(c.bytes.size()) + " bytes");
    WriteFile(drive_a_, old_disk_);
    WriteFile(work_ / c.file, c.bytes);
    const RunResult result = Write(c.options);
    EXPECT_EQ(result.out, kCompleteWrite);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectDisketteHolds(disk_, drive_a_);
  }
}

// The extension given is replaced by the image form's own.
TEST_F(TrakkelWriteTest, TheImageFileIsNamedFromTheArgumentWithoutItsExtension) {
  WriteFile(work_ / "DISK.IMG", PatternDisk(3));
  WriteFile(work_ / "DISK.RAW", disk_);
  WriteFile(work_ / "DISK.BIN", ContainerOf(PatternDisk(4)));
  const struct {
    std::vector<std::string> options;
    std::string argument, bytes;
  } cases[] = {
      {{}, "DISK.IMG", disk_},
      {{"/m"}, "DISK.IMG", PatternDisk(4)},
      {{}, "./DISK.RAW", disk_},
      {{"/m"}, "DISK.RAW", PatternDisk(4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.options) + " W A: " + c.argument);
    WriteFile(drive_a_, old_disk_);
    const RunResult result = Write(c.options, c.argument);
    EXPECT_EQ(result.out, kCompleteWrite);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectDisketteHolds(c.bytes, drive_a_);
  }
}

// Names of 300 characters: tests/trakkel_faults_e2e_test.cc (NameFaults).

// ---- runs refused before the first write -------------------------------

TEST_F(TrakkelWriteTest, AMissingOrShortImageIsRefusedBeforeTheFirstWrite) {
  const auto too_short = [](const std::string& name, long long size, long long needed) {
    return "\nImage file " + name + " is too short: it holds " + std::to_string(size) +
           " bytes, a disk needs " + std::to_string(needed) + "\n";
  };
  const struct {
    std::vector<std::string> options;
    std::string file, bytes;  // no file when empty
    std::string out;
  } cases[] = {
      {{}, "", "", kCantOpenInput + "DISK.RAW: No such file or directory\n"},
      // /m wants DISK.BIN
      {{"/m"}, "DISK.RAW", disk_, kCantOpenInput + "DISK.BIN: No such file or directory\n"},
      {{}, "DISK.BIN", ContainerOf(disk_), kCantOpenInput + "DISK.RAW: No such file or directory\n"},
      {{}, "DISK.RAW", disk_.substr(0, kDiskBytes - 1),
       too_short("DISK.RAW", kDiskBytes - 1, kDiskBytes)},
      {{}, "DISK.RAW", disk_.substr(0, 40 * kCylinderBytes),
       too_short("DISK.RAW", 40 * kCylinderBytes, kDiskBytes)},
      {{}, "DISK.RAW", "", too_short("DISK.RAW", 0, kDiskBytes)},
      // A raw image taken for a container lacks the header's 212 bytes.
      {{"/m"}, "DISK.BIN", disk_, too_short("DISK.BIN", kDiskBytes, 212 + kDiskBytes)},
      {{"/m"}, "DISK.BIN", ContainerOf(disk_).substr(0, 212 + kDiskBytes - 1),
       too_short("DISK.BIN", 212 + kDiskBytes - 1, 212 + kDiskBytes)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.options) + " with " + (c.file.empty() ? "no image" : c.file) + " of " +
                 std::to_string(c.bytes.size()) + " bytes");
    TempDir cwd;
    if (!c.file.empty()) WriteFile(cwd / c.file, c.bytes);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"W", "A:", "DISK"});
    const RunResult result = RunTrakkel(args, TrakkelOptions(cwd.path(), drive_a_));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, 1);
    ExpectDisketteUnchanged();
  }
  // Without a diskette as well, the probe read stays silent.
  const RunResult result =
      RunTrakkel({"W", "A:", "DISK"}, TrakkelOptions(work_.path(), media_ / "no-such.img"));
  EXPECT_EQ(result.out, kCantOpenInput + "DISK.RAW: No such file or directory\n");
  EXPECT_EQ(result.exit_code, 1);
}

// An image file that is the diskette itself would be overwritten while it
// is read: refused before the diskette is opened.
TEST_F(TrakkelWriteTest, AnImageFileThatIsTheDisketteIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string file, link;  // link: "itself", "symlink", "hardlink"
    std::string out;
  } cases[] = {
      {{"W", "A:", "DISK"}, "DISK.RAW", "itself",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"W", "A:", "DISK.IMG"}, "DISK.RAW", "symlink",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"w", "a", "DISK"}, "DISK.RAW", "hardlink",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"/m", "W", "A:", "DISK"}, "DISK.BIN", "itself",
       "\nImage file DISK.BIN is the disk in drive A:, refusing to use it\n"},
      {{"W", "B:", "DISK"}, "DISK.RAW", "symlink",
       "\nImage file DISK.RAW is the disk in drive B:, refusing to use it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.link + " with " + Joined(c.args));
    TempDir cwd;
    const std::string file = cwd / c.file;
    // A container's worth of bytes, so that no size check could stop it.
    const std::string bytes = ContainerOf(disk_);
    const std::string target = cwd / "linked.img";
    PlaceLinked(file, bytes, c.link, target);
    // Named relative to the working directory when it is the file itself.
    const std::string medium = c.link == "itself" ? c.file : target;
    const bool drive_b = c.args[c.args.size() - 2] == "B:";
    const RunResult result = RunTrakkel(
        c.args, TrakkelOptions(cwd.path(), drive_b ? drive_a_ : medium, drive_b ? medium : ""));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(ReadFile(file) == bytes) << "the diskette was changed";
  }
  ExpectDisketteUnchanged();
}

// ---- runs ended by a failing request ----------------------------------

const std::string kFirstRequestFails = WriteProgress(0, 1);

TEST_F(TrakkelWriteTest, AWriteProtectedDisketteIsLeftAlone) {
  WriteFile(work_ / "DISK.RAW", disk_);
  // Without write permission bits the tab is set, for root as well.
  ASSERT_EQ(::chmod(drive_a_.c_str(), 0444), 0);
  for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"/vw", "/f"}}) {
    SCOPED_TRACE(Joined(options));
    const RunResult result = Write(options);
    EXPECT_EQ(result.out, kFirstRequestFails + RequestFailure("Write protect error"));
    EXPECT_EQ(result.exit_code, 1);
    ExpectDisketteUnchanged();
  }
}

// An immutable file can't be opened for writing even by root: the other
// way a medium refuses writes.
TEST_F(TrakkelWriteTest, AnImmutableDisketteIsWriteProtected) {
  const std::string chattr = FindTool("chattr");
  if (chattr.empty()) GTEST_SKIP() << "chattr is not installed";
  if (RunProgram(chattr, {"+i", drive_a_}).exit_code != 0) {
    GTEST_SKIP() << "this file system or user can't make a file immutable";
  }
  WriteFile(work_ / "DISK.RAW", disk_);
  const RunResult result = Write({});
  RunProgram(chattr, {"-i", drive_a_});
  EXPECT_EQ(result.out, kFirstRequestFails + RequestFailure("Write protect error"));
  EXPECT_EQ(result.exit_code, 1);
  ExpectDisketteUnchanged();
}

TEST_F(TrakkelWriteTest, NoDisketteInTheDriveIsBiosErrorAtTrackZero) {
  WriteFile(work_ / "DISK.RAW", disk_);
  const std::string missing = media_ / "no-such.img";
  const RunResult result = RunTrakkel({"W", "A:", "DISK"}, TrakkelOptions(work_.path(), missing));
  EXPECT_EQ(result.out, kFirstRequestFails + RequestFailure("Bios error %x80"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(testing_support::FileExists(missing)) << "a diskette was made up";
}

// A diskette smaller than 1.44 MB: tests/trakkel_faults_e2e_test.cc
// (TrakkelMediumFaults, ShortMedium...ModeW...).

}  // namespace
