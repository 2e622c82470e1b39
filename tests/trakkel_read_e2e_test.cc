// trakkel's command line and mode R end to end: the built program reads a
// virtual diskette (an image file bound to drive A: or B:) into a raw image
// or a container, whole or split; standard output is compared byte for byte
// and every file it leaves is checked for its name, size and content.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::kAllDone;
using testing_support::kCylinderBytes;
using testing_support::kDiskBytes;
using testing_support::kReadPrompt;
using testing_support::ContainerHeader;
using testing_support::ContainerOf;
using testing_support::ContainerTail;
using testing_support::Cylinders;
using testing_support::FilesIn;
using testing_support::FileSize;
using testing_support::PlaceLinked;
using testing_support::InteractiveProgram;
using testing_support::MemberFile;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::ReadFails;
using testing_support::ReadProgress;
using testing_support::RequestFailure;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::RunTrakkel;
using testing_support::TempDir;
using testing_support::TrakkelOptions;
using testing_support::Transcript;
using testing_support::WriteFile;

const std::string kUsage =
    "\n"
    "TRAKKEL v0.99, the Macintosh HD disk imager. Type TRAKKEL /a for information.\n"
    "\n"
    "Usage: TRAKKEL [options] <mode> <drive> <file>\n"
    "\n"
    "where    mode  = R or W  (Read/Write Disk)\n"
    "         drive = A: or B:\n"
    "         file  = [your imagefile] (Not on A: or B:)\n"
    "\n"
    "options: /m    = MacBinary encoded Apple DiskCopy image (No checksum, see docs)\n"
    "         /r    = Raw image (Default)\n"
    "         /vw   = Verify disk writing (mode W only)\n"
    "\n"
    "         /s    = Split image in 704K parts (mode R only)\n"
    "         /sn   = Split image in n-bytes parts (mode R only)\n"
    "         /cn   = Copy image-parts to seperate disks, drive n (mode R only)\n"
    "         /d    = Delete destination disks (mode R only)\n"
    "         /dl   = Delete destination disks exept last one (mode R only)\n"
    "         /vc   = Verify copying to seperate disks (mode R only)\n"
    "\n"
    "         /f    = Force disk-parameter-table to 1.44 3.5\"\n"
    "         /a    = SHAREWARE INFO\n"
#ifdef _WIN32
    // No parameter table there for /f to set.
    "         /f changes nothing on Windows\n"
#endif
    ;

// The information text up to its wait for Return, and the rest.
const std::string kInfoFirst =
    "\n"
    "Trakkel is a program to read/write Apple Macintosh (c) 1.44 HD disks\n"
    "to/from diskimages. Images can be made in raw or Apple DiskCopy formats.\n"
    "The Apple DiskCopy format is encoded in MacBinary.\n"
    "Images can be splitted and directly copied to other (lower density)\n"
    "disks. This makes this program useful for Macs without HD drives and\n"
    "Macintosh emulators on other platforms without HD drives.\n"
    "\n"
    "Trakkel is shareware. You may use it for 30 days to see whether it\n"
    "suits you, and you may copy it freely as long as all its files stay\n"
    "together and unchanged.\n"
    "\n"
    "If you keep using Trakkel after those 30 days, please register: the\n"
    "shareware fee is 10 US dollars or 15 Dutch guilders. Hit Return for\n"
    "the address.\n"
    "\n";
const std::string kInfoSecond =
    "Send your registration, questions and bug reports to:\n"
    "\n"
    "    Trakkel Software, P.O. Box 1440, 1440 HD Floppydorp, The Netherlands\n"
    "    e-mail: trakkel@example.org\n"
    "\n";

const std::string kUnknownMode = "\nUnknown mode!\n";
const std::string kWrongDrive = "\nWrong drive!\n";
const std::string kUnknownOption = "\nUnknown option!\n";
const std::string kWrongCopyDrive = "\nWrong drive in copy option\n";
const std::string kUnknownVerify = "\nUnknown verify option\n";
const std::string kTooSmallRaw =
    "\nSplit size too small: a part must hold at least one track (18432 bytes)\n";
const std::string kTooSmallContainer =
    "\nSplit size too small: a part must hold at least one track (18860 bytes with /m)\n";
const std::string kCantOpenDestination = "\nCan't open destination file\n";
const std::string kCantOpenFile = "\nCan't open file!\n";

const std::string kCompleteRead = kReadPrompt + ReadProgress(0, 80) + kAllDone;

// What a mode R run should leave: with one part the image file, otherwise
// the info file announcing `nod` parts and the parts that hold `cylinders`
// (the cylinder counts of the parts that exist, in order).
struct ImageSet {
  int nod;
  std::vector<int> cylinders;
  bool macbin;
};

std::map<std::string, std::string> ExpectedFiles(const std::string& base, const ImageSet& set,
                                                  const std::string& disk) {
  std::map<std::string, std::string> files;
  int first = 0;
  for (std::size_t part = 0; part < set.cylinders.size(); ++part) {
    std::string bytes = Cylinders(disk, first, set.cylinders[part]);
    first += set.cylinders[part];
    if (set.macbin && part == 0) bytes = ContainerHeader() + bytes;
    if (set.macbin && part + 1 == set.cylinders.size()) bytes += ContainerTail();
    const std::string name = set.nod == 1 ? base + (set.macbin ? ".BIN" : ".RAW")
                                          : MemberFile(base, static_cast<int>(part));
    files[name] = bytes;
  }
  if (set.nod > 1) files[MemberFile(base, -1)] = "Number_of_disks = " + std::to_string(set.nod) + "\n";
  return files;
}

// Stands for a directory in a table of expected files.
const std::string kDirectory = "<directory>";

// `dir` holds exactly `files`, each with its content (or a directory).
void ExpectFiles(const std::string& dir, const std::map<std::string, std::string>& files) {
  testing_support::Expected expected;
  for (const auto& [name, content] : files) {
    if (content == kDirectory) {
      expected[name + "/"] = "";
    } else {
      expected[name] = content;
    }
  }
  testing_support::ExpectFiles({}, testing_support::Snapshot(dir), expected);
}

// A working directory for the images and a virtual diskette in drive A:
// whose every sector names itself.
class TrakkelReadTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(drive_a_, disk_); }

  RunOptions Options(const std::string& input = "\n") const {
    return TrakkelOptions(work_.path(), drive_a_, "", input);
  }
  RunResult Trakkel(const std::vector<std::string>& args, const std::string& input = "\n") const {
    return RunTrakkel(args, Options(input));
  }
  // trakkel OPTIONS R A: DISK
  RunResult Read(std::vector<std::string> options, const std::string& name = "DISK") const {
    options.insert(options.end(), {"R", "A:", name});
    return Trakkel(options);
  }
  void ExpectDiskUnchanged() const {
    EXPECT_TRUE(ReadFile(drive_a_) == disk_) << "the diskette in drive A: was changed";
  }

  TempDir work_;
  TempDir media_;
  const std::string disk_ = PatternDisk();
  const std::string drive_a_ = media_ / "drive-a.img";
};

// ---- the command line -------------------------------------------------

struct RefusedCase {
  std::vector<std::string> args;
  std::string out;
};

TEST_F(TrakkelReadTest, RefusedCommandLinesPrintOneTextAndTouchNothing) {
  const RefusedCase cases[] = {
      {{}, kUsage},
      {{"R"}, kUsage},
      {{"R", "A:"}, kUsage},
      {{"/a", "R"}, kUsage},
      // Count, mode, drive, then the options from left to right: the first
      // failure decides.
      {{"/q", "Q", "A:", "X"}, kUnknownMode},
      {{"/a", "R", "A:"}, kUnknownMode},
      {{"X", "A:", "DISK"}, kUnknownMode},
      {{"", "A:", "DISK"}, kUnknownMode},
      {{"Q", "C:", "DISK"}, kUnknownMode},
      {{"/q", "Q", "C:", "X"}, kUnknownMode},
      {{"R", "C:", "DISK"}, kWrongDrive},
      {{"R", "A:\\", "DISK"}, kWrongDrive},
      {{"R", "", "DISK"}, kWrongDrive},
      {{"W", "c", "DISK"}, kWrongDrive},
      {{"/z", "R", "C:", "DISK"}, kWrongDrive},
      {{"/z", "R", "A:", "DISK"}, kUnknownOption},
      {{"m", "R", "A:", "DISK"}, kUnknownOption},
      {{"/", "R", "A:", "DISK"}, kUnknownOption},
      {{"/m", "/x", "R", "A:", "DISK"}, kUnknownOption},
      {{"/z", "/cx", "R", "A:", "DISK"}, kUnknownOption},
      {{"/z", "/a", "R", "A:", "DISK"}, kUnknownOption},
      {{"/cx", "/z", "R", "A:", "DISK"}, kWrongCopyDrive},
      {{"/c", "R", "A:", "DISK"}, kWrongCopyDrive},
      {{"/cx", "R", "A:", "DISK"}, kWrongCopyDrive},
      {{"/C", "W", "A:", "DISK"}, kWrongCopyDrive},
      {{"/vW", "R", "A:", "DISK"}, kUnknownVerify},
      {{"/VC", "R", "A:", "DISK"}, kUnknownVerify},
      {{"/v", "R", "A:", "DISK"}, kUnknownVerify},
      {{"/vW", "W", "A:", "DISK"}, kUnknownVerify},
      // Split sizes that leave no whole track per part, refused before the
      // diskette is touched.
      {{"/s18431", "R", "A:", "DISK"}, kTooSmallRaw},
      {{"/s-5", "R", "A:", "DISK"}, kTooSmallRaw},
      {{"/s1", "r", "a", "DISK"}, kTooSmallRaw},
      {{"/s18859", "/m", "R", "A:", "DISK"}, kTooSmallContainer},
      {{"/m", "/s18432", "R", "A:", "DISK"}, kTooSmallContainer},
      {{"/s18431", "/z", "R", "A:", "DISK"}, kUnknownOption},
  };
  for (const RefusedCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += "[" + arg + "] ";
    SCOPED_TRACE(line);
    const RunResult result = Trakkel(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(FilesIn(work_.path()), std::set<std::string>{});
  }
  ExpectDiskUnchanged();
}

TEST_F(TrakkelReadTest, InformationTextForALoneSlashAOrAsFirstOption) {
  const std::vector<std::string> cases[] = {
      {"/a"}, {"/A"}, {"/ax"}, {"/a", "R", "A:", "DISK"}, {"/m", "/A", "/z", "R", "A:", "DISK"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + " ... (" + std::to_string(args.size()) + " arguments)");
    const RunResult result = Trakkel(args);
    EXPECT_EQ(result.out, kInfoFirst + kInfoSecond);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(FilesIn(work_.path()), std::set<std::string>{});
  }
  // Without standard input the wait goes on at once.
  RunOptions no_input = Options();
  no_input.no_input = true;
  const RunResult result = RunTrakkel({"/A"}, no_input);
  EXPECT_EQ(result.out, kInfoFirst + kInfoSecond);
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(TrakkelReadTest, InformationTextWaitsForOneCharacterBetweenItsParts) {
  InteractiveProgram trakkel(ProgramPath("trakkel"), {"/ax"}, Options());
  ASSERT_TRUE(trakkel.WaitFor(kInfoFirst)) << trakkel.out();
  EXPECT_FALSE(trakkel.WaitFor("Send", 1)) << "the second part came without a Return";
  EXPECT_EQ(trakkel.out(), kInfoFirst);
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_EQ(result.out, kInfoFirst + kInfoSecond);
  EXPECT_EQ(result.exit_code, 0);
}

// ---- complete reads ---------------------------------------------------

struct SizingCase {
  std::vector<std::string> options;
  ImageSet set;
};

std::vector<int> Ones(int count) { return std::vector<int>(count, 1); }

TEST_F(TrakkelReadTest, PartSizingGivesTheseFilesWithTheseBytes) {
  const SizingCase cases[] = {
      {{}, {1, {80}, false}},
      {{"/m"}, {1, {80}, true}},
      {{"/M"}, {1, {80}, true}},
      {{"/s"}, {3, {39, 39, 2}, false}},
      {{"/S"}, {3, {39, 39, 2}, false}},
      {{"/s", "/m"}, {3, {39, 39, 2}, true}},
      {{"/s0"}, {3, {39, 39, 2}, false}},
      {{"/sX"}, {3, {39, 39, 2}, false}},
      {{"/s737280"}, {2, {40, 40}, false}},
      {{"/s+737280bytes"}, {2, {40, 40}, false}},
      // With /m the tail is deducted: 40 cylinders per part from
      // 428 + 40 * 18432 up to 428 + 41 * 18432 - 1.
      {{"/m", "/s737708"}, {2, {40, 40}, true}},
      {{"/m", "/s756139"}, {2, {40, 40}, true}},
      {{"/m", "/s737707"}, {3, {39, 39, 2}, true}},
      {{"/s1474560"}, {1, {80}, false}},
      {{"/s1474560", "/m"}, {2, {79, 1}, true}},
      {{"/s99999999999"}, {1, {80}, false}},
      {{"/s1000000"}, {2, {54, 26}, false}},
      {{"/s100000"}, {16, std::vector<int>(16, 5), false}},
      {{"/s18432"}, {80, Ones(80), false}},
      {{"/s18860", "/m"}, {80, Ones(80), true}},
      // The last of each kind wins.
      {{"/s18432", "/s"}, {3, {39, 39, 2}, false}},
      {{"/s", "/s737280"}, {2, {40, 40}, false}},
      {{"/m", "/r"}, {1, {80}, false}},
      {{"/r", "/m"}, {1, {80}, true}},
      // Accepted, and without /c of no effect on reading.
      {{"/f", "/force", "/d", "/dl", "/dlx", "/D", "/vc", "/vw", "/Vw"}, {1, {80}, false}},
  };
  for (const SizingCase& c : cases) {
    std::string line;
    for (const std::string& option : c.options) line += option + " ";
    SCOPED_TRACE(line + "R A: DISK");
    TempDir cwd;
    const RunResult result = RunTrakkel([&] {
      std::vector<std::string> args = c.options;
      args.insert(args.end(), {"R", "A:", "DISK"});
      return args;
    }(), TrakkelOptions(cwd.path(), drive_a_));
    EXPECT_EQ(result.out, kCompleteRead);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectFiles(cwd.path(), ExpectedFiles("DISK", c.set, disk_));
  }
  ExpectDiskUnchanged();
}

TEST_F(TrakkelReadTest, TheRawImageIsTheDiskAndTheContainerFramesIt) {
  const RunResult raw = Read({});
  ASSERT_EQ(raw.exit_code, 0) << Transcript(raw);
  const RunResult container = Read({"/m"});
  ASSERT_EQ(container.exit_code, 0) << Transcript(container);
  EXPECT_TRUE(ReadFile(work_ / "DISK.RAW") == disk_);
  const std::string bin = ReadFile(work_ / "DISK.BIN");
  ASSERT_EQ(bin.size(), 212u + kDiskBytes + 428u);
  EXPECT_TRUE(bin.substr(0, 212) == ContainerHeader());
  EXPECT_TRUE(bin.substr(212, kDiskBytes) == disk_);
  EXPECT_TRUE(bin.substr(212 + kDiskBytes) == ContainerTail());
  // The MacBinary II name length and header CRC, which readers check.
  EXPECT_EQ(static_cast<unsigned char>(bin[1]), 13);
  EXPECT_EQ(static_cast<unsigned char>(bin[124]), 0x89);
  EXPECT_EQ(static_cast<unsigned char>(bin[125]), 0xC4);
}

TEST_F(TrakkelReadTest, SplitPartsConcatenatedAreTheUnsplitImage) {
  ASSERT_EQ(Read({}, "WHOLE").exit_code, 0);
  ASSERT_EQ(Read({"/m"}, "WHOLE").exit_code, 0);
  const struct {
    std::vector<std::string> options;
    int parts;
    std::string whole;
  } cases[] = {
      {{"/s"}, 3, "WHOLE.RAW"},
      {{"/s", "/m"}, 3, "WHOLE.BIN"},
      {{"/s18432"}, 80, "WHOLE.RAW"},
      {{"/s18860", "/m"}, 80, "WHOLE.BIN"},
      {{"/s100000", "/m"}, 16, "WHOLE.BIN"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front() + " -> " + c.whole);
    const std::string base = "SET" + std::to_string(run++);
    const RunResult result = Read(c.options, base);
    ASSERT_EQ(result.exit_code, 0) << Transcript(result);
    std::string joined;
    for (int part = 0; part < c.parts; ++part) joined += ReadFile(work_ / MemberFile(base, part));
    EXPECT_TRUE(joined == ReadFile(work_ / c.whole));
    EXPECT_FALSE(testing_support::FileExists(work_ / MemberFile(base, c.parts)));
  }
}

TEST_F(TrakkelReadTest, ModeAndDriveSpellingsAndDriveB) {
  const std::string drive_b = media_ / "drive-b.img";
  const std::string disk_b = PatternDisk(42);
  WriteFile(drive_b, disk_b);
  const struct {
    std::string mode, drive;
    bool b;
  } cases[] = {
      {"R", "A:", false}, {"r", "a", false},  {"Read", "A", false}, {"r", "a:", false},
      {"R", "B:", true},  {"r", "b", true},   {"rx", "B", true},    {"R", "b:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " " + c.drive);
    TempDir cwd;
    const RunResult result =
        RunTrakkel({c.mode, c.drive, "DISK"}, TrakkelOptions(cwd.path(), drive_a_, drive_b));
    EXPECT_EQ(result.out, kCompleteRead);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    ExpectFiles(cwd.path(), {{"DISK.RAW", c.b ? disk_b : disk_}});
  }
  EXPECT_TRUE(ReadFile(drive_b) == disk_b);
  ExpectDiskUnchanged();
}

TEST_F(TrakkelReadTest, ReadWaitsForReturnBeforeCreatingAnything) {
  InteractiveProgram trakkel(ProgramPath("trakkel"), {"/s", "R", "A:", "DISK"}, Options());
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt)) << trakkel.out();
  EXPECT_FALSE(trakkel.WaitFor("Reading", 1)) << "reading began without a Return";
  EXPECT_EQ(FilesIn(work_.path()), std::set<std::string>{});
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_EQ(result.out, kCompleteRead);
  EXPECT_EQ(result.exit_code, 0);
  ExpectFiles(work_.path(), ExpectedFiles("DISK", {3, {39, 39, 2}, false}, disk_));
}

TEST_F(TrakkelReadTest, EndOfInputAtThePromptGoesOn) {
  RunOptions options = Options();
  options.no_input = true;
  const RunResult result = RunTrakkel({"R", "A:", "DISK"}, options);
  EXPECT_EQ(result.out, kCompleteRead);
  EXPECT_EQ(result.exit_code, 0);
  ExpectFiles(work_.path(), {{"DISK.RAW", disk_}});
}

// The extension is cut in the last path component only, and a leading dot
// there is no extension dot.
TEST_F(TrakkelReadTest, TheImageIsNamedFromTheArgumentWithoutItsExtension) {
  const struct {
    std::string argument, image;
  } cases[] = {
#ifdef _WIN32
      // What a Windows user types: "\" and "/" divide, a drive letter
      // begins a path ("<folder>": the run's folder with its letter, as
      // Z:\tmp\..., "<drive>": its letter alone, whose current folder it
      // is).
      {"DISK.IMG", "DISK.RAW"},
      {"ONE.TWO.IMG", "ONE.TWO.RAW"},
      {"DISK.", "DISK.RAW"},
      {"DISK", "DISK.RAW"},
      {"MY.DIR\\DISK", "MY.DIR\\DISK.RAW"},
      {"MY.DIR\\DISK.IMG", "MY.DIR\\DISK.RAW"},
      {"<folder>\\MY.DIR\\DISK", "MY.DIR\\DISK.RAW"},
      {"<drive>DISK.IMG", "DISK.RAW"},
      {".\\DISK.IMG", "DISK.RAW"},
      {".hidden", ".hidden.RAW"},
      {"sub.dir/disk.img", "sub.dir\\disk.RAW"},
#else
      {"DISK.IMG", "DISK.RAW"},
      {"ONE.TWO.IMG", "ONE.TWO.RAW"},
      {"DISK.", "DISK.RAW"},
      {"DISK", "DISK.RAW"},
      {"C:\\MY.DIR\\DISK", "C:\\MY.DIR\\DISK.RAW"},
      {"..\\DISK.IMG", "..\\DISK.RAW"},
      {"B:Scolor", "B:Scolor.RAW"},
      {".hidden", ".hidden.RAW"},
      {"./DISK.IMG", "DISK.RAW"},
      {"sub.dir/disk", "sub.dir/disk.RAW"},
      {"sub.dir/disk.img", "sub.dir/disk.RAW"},
      {"~/.cache/disk", "~/.cache/disk.RAW"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir cwd;
    std::string argument = c.argument;
#ifdef _WIN32
    const std::string folder = std::filesystem::absolute(cwd.path()).string();
    if (argument.starts_with("<folder>")) argument.replace(0, 8, folder);
    if (argument.starts_with("<drive>")) argument.replace(0, 7, folder.substr(0, 2));
#endif
    const auto directory = std::filesystem::path(c.image).parent_path();
    if (!directory.empty()) std::filesystem::create_directories(cwd / directory.string());
    const RunResult result = RunTrakkel({"R", "A:", argument}, TrakkelOptions(cwd.path(), drive_a_));
    EXPECT_EQ(result.out, kCompleteRead);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cwd.path())) {
      if (entry.is_regular_file()) {
        written.insert(std::filesystem::relative(entry.path(), cwd.path()).string());
      }
    }
    EXPECT_EQ(written, std::set<std::string>{c.image});
    if (written.count(c.image)) {
      EXPECT_TRUE(ReadFile(cwd / c.image) == disk_);
    }
  }
}

// A file argument that ends in a folder names no image: on Windows "\"
// ends a folder as "/" does and "C:" is drive C's current folder, so
// neither may give a hidden ".RAW" there (tests/trakkel_faults_e2e_test.cc
// has the rows common to both systems, with every file checked).
TEST_F(TrakkelReadTest, AFileArgumentThatEndsInAFolderIsRefused) {
#ifdef _WIN32
  const std::vector<std::string> arguments = {"dir/", "dir\\", "C:", "C:dir\\"};
#else
  const std::vector<std::string> arguments = {"dir/"};
#endif
  std::filesystem::create_directory(work_ / "dir");
  for (const std::string& argument : arguments) {
    SCOPED_TRACE(argument);
    for (const char* mode : {"R", "W"}) {
      const RunResult result = Trakkel({"/s", mode, "A:", argument});
      EXPECT_EQ(result.out, "\nNo file name in \"" + argument + "\"\n");
      EXPECT_EQ(result.exit_code, 1);
    }
    EXPECT_EQ(FilesIn(work_.path()), std::set<std::string>{"dir"});
    EXPECT_EQ(FilesIn(work_ / "dir"), std::set<std::string>{});
  }
  ExpectDiskUnchanged();
}

// Names of 300 characters: tests/trakkel_faults_e2e_test.cc (NameFaults).

// ---- reads that end early ---------------------------------------------

// A diskette that holds fewer bytes than a disk:
// tests/trakkel_faults_e2e_test.cc (TrakkelMediumFaults, ShortMedium...).

TEST_F(TrakkelReadTest, NoDisketteInTheDriveIsBiosErrorAtTrackZero) {
  for (const auto& options : {std::vector<std::string>{}, std::vector<std::string>{"/s", "/m"}}) {
    SCOPED_TRACE(options.empty() ? "raw" : "/s /m");
    TempDir cwd;
    std::vector<std::string> args = options;
    args.insert(args.end(), {"R", "A:", "DISK"});
    const RunResult result = RunTrakkel(args, TrakkelOptions(cwd.path(), media_ / "no-such.img"));
    // The probe read fails too, silently.
    EXPECT_EQ(result.out,
              kReadPrompt + ReadFails(0, "Bios error %x80"));
    EXPECT_EQ(result.exit_code, 1);
    ExpectFiles(cwd.path(), ExpectedFiles("DISK",
                                          options.empty() ? ImageSet{1, {0}, false}
                                                          : ImageSet{3, {0}, true},
                                          disk_));
  }
}

// The user takes the prompt at its word and puts in another diskette after
// the probe read has looked at the first: the run reads the new one.
TEST_F(TrakkelReadTest, ADisketteSwappedAtThePromptIsTheOneRead) {
  const std::string other = media_ / "other.img";
  const std::string other_disk = PatternDisk(7);
  WriteFile(other, other_disk);
  InteractiveProgram trakkel(ProgramPath("trakkel"), {"R", "A:", "DISK"}, Options());
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt)) << trakkel.out();
  ASSERT_EQ(std::rename(other.c_str(), drive_a_.c_str()), 0);
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_EQ(result.out, kReadPrompt + ReadProgress(0, 80) + kAllDone);
  EXPECT_EQ(result.exit_code, 0);
  ExpectFiles(work_.path(), {{"DISK.RAW", other_disk}});
  EXPECT_TRUE(ReadFile(drive_a_) == other_disk);
}

#ifndef _WIN32
// A FIFO: Linux only.
// A FIFO put at the drive's path at the prompt holds no diskette: the run
// says so instead of waiting for someone to write into it.
TEST_F(TrakkelReadTest, AFifoPutInPlaceOfTheDisketteAtThePromptIsNoDisk) {
  InteractiveProgram trakkel(ProgramPath("trakkel"), {"R", "A:", "DISK"}, Options());
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt)) << trakkel.out();
  ASSERT_EQ(std::remove(drive_a_.c_str()), 0);
  ASSERT_EQ(::mkfifo(drive_a_.c_str(), 0644), 0);
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_EQ(result.out, kReadPrompt + "\nDrive A: is " + drive_a_ +
                            ", which is neither an image file nor a block device\n");
  EXPECT_EQ(result.exit_code, 1);
  ExpectFiles(work_.path(), {});
}
#endif  // _WIN32

TEST_F(TrakkelReadTest, AFileThatCannotBeCreatedEndsTheRun) {
  const std::string info3 = "Number_of_disks = 3\n";
  // The message names the file and the reason on a line of its own.
  const auto cant = [](const std::string& message, const std::string& name) {
    return message + name + ": Is a directory\n";
  };
  const struct {
    std::vector<std::string> options;
    std::string blocked;  // made a directory before the run
    std::string out;      // after the prompt
    std::map<std::string, std::string> files;
  } cases[] = {
      {{}, "DISK.RAW", cant(kCantOpenDestination, "DISK.RAW"), {{"DISK.RAW", kDirectory}}},
      {{"/m"}, "DISK.BIN", cant(kCantOpenDestination, "DISK.BIN"), {{"DISK.BIN", kDirectory}}},
      {{"/s"}, "DISK.CHK", cant(kCantOpenDestination, "DISK.CHK"), {{"DISK.CHK", kDirectory}}},
      {{"/s"},
       "DISK.ZLB",
       cant(kCantOpenFile, "DISK.ZLB"),
       {{"DISK.CHK", info3}, {"DISK.ZLB", kDirectory}}},
      {{"/s", "/m"},
       "DISK.ZLB",
       cant(kCantOpenFile, "DISK.ZLB"),
       {{"DISK.CHK", info3}, {"DISK.ZLB", kDirectory}}},
      {{"/s"},
       "DISK.Z01",
       ReadProgress(0, 39) + cant(kCantOpenFile, "DISK.Z01"),
       {{"DISK.CHK", info3}, {"DISK.ZLB", Cylinders(disk_, 0, 39)}, {"DISK.Z01", kDirectory}}},
      // No tail goes anywhere when a part can't be created.
      {{"/s", "/m"},
       "DISK.Z01",
       ReadProgress(0, 39) + cant(kCantOpenFile, "DISK.Z01"),
       {{"DISK.CHK", info3},
        {"DISK.ZLB", ContainerHeader() + Cylinders(disk_, 0, 39)},
        {"DISK.Z01", kDirectory}}},
      {{"/s"},
       "DISK.Z02",
       ReadProgress(0, 78) + cant(kCantOpenFile, "DISK.Z02"),
       {{"DISK.CHK", info3},
        {"DISK.ZLB", Cylinders(disk_, 0, 39)},
        {"DISK.Z01", Cylinders(disk_, 39, 39)},
        {"DISK.Z02", kDirectory}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.options.empty() ? "" : c.options.front() + " ") + c.blocked);
    TempDir cwd;
    std::filesystem::create_directory(cwd / c.blocked);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"R", "A:", "DISK"});
    const RunResult result = RunTrakkel(args, TrakkelOptions(cwd.path(), drive_a_));
    EXPECT_EQ(result.out, kReadPrompt + c.out);
    EXPECT_EQ(result.exit_code, 1);
    ExpectFiles(cwd.path(), c.files);
  }
}

// A full disk, simulated by a limit on the size of the files trakkel
// writes: the write that falls short is reported with the file's name and
// the run does not claim success.
TEST_F(TrakkelReadTest, AWriteThatFallsShortIsAWriteError) {
  const std::string container = ContainerOf(disk_);
  const auto error_on = [](const std::string& name) {
    return "\nWrite error on " + name + ": File too large\n";
  };
  const struct {
    std::vector<std::string> options;
    long long limit;
    std::string out;  // after the prompt
    std::map<std::string, std::string> files;
  } cases[] = {
      {{},
       10 * kCylinderBytes + 100,
       ReadProgress(0, 11) + error_on("DISK.RAW"),
       {{"DISK.RAW", disk_.substr(0, 10 * kCylinderBytes + 100)}}},
      {{"/m"}, 100, error_on("DISK.BIN"), {{"DISK.BIN", container.substr(0, 100)}}},
      {{"/m"},
       212 + kDiskBytes + 100,  // only the tail does not fit
       ReadProgress(0, 80) + error_on("DISK.BIN"),
       {{"DISK.BIN", container.substr(0, 212 + kDiskBytes + 100)}}},
      {{"/s"}, 10, error_on("DISK.CHK"), {{"DISK.CHK", "Number_of_"}}},
      {{"/s"},
       5 * kCylinderBytes,
       ReadProgress(0, 6) + error_on("DISK.ZLB"),
       {{"DISK.CHK", "Number_of_disks = 3\n"}, {"DISK.ZLB", Cylinders(disk_, 0, 5)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.options.empty() ? "raw" : c.options.front()) + ", files up to " +
                 std::to_string(c.limit) + " bytes");
    TempDir cwd;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"R", "A:", "DISK"});
    RunOptions options = TrakkelOptions(cwd.path(), drive_a_);
    options.file_size_limit = c.limit;
    const RunResult result = RunTrakkel(args, options);
    EXPECT_EQ(result.out, kReadPrompt + c.out);
    EXPECT_EQ(result.exit_code, 1);
    ExpectFiles(cwd.path(), c.files);
  }
}

// An image file that is the diskette itself would be destroyed by the
// read: refused before anything is opened for writing.
TEST_F(TrakkelReadTest, AnImageFileThatIsTheDisketteIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string member;  // the image file or member that is the diskette
    std::string link;    // how: "itself", "symlink", "hardlink"
    std::string out;
  } cases[] = {
      {{"R", "A:", "DISK"}, "DISK.RAW", "itself",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"R", "A:", "DISK.IMG"}, "DISK.RAW", "symlink",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"R", "A:", "DISK"}, "DISK.RAW", "hardlink",
       "\nImage file DISK.RAW is the disk in drive A:, refusing to use it\n"},
      {{"/m", "R", "A:", "DISK"}, "DISK.BIN", "itself",
       "\nImage file DISK.BIN is the disk in drive A:, refusing to use it\n"},
      {{"/s", "R", "A:", "DISK"}, "DISK.Z02", "symlink",
       "\nImage file DISK.Z02 is the disk in drive A:, refusing to use it\n"},
      {{"/s", "R", "A:", "DISK"}, "DISK.CHK", "hardlink",
       "\nImage file DISK.CHK is the disk in drive A:, refusing to use it\n"},
      {{"R", "B:", "DISK"}, "DISK.RAW", "itself",
       "\nImage file DISK.RAW is the disk in drive B:, refusing to use it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member + " " + c.link + " in drive " + c.args[c.args.size() - 2]);
    TempDir cwd;
    const std::string member = cwd / c.member;
    const std::string target = media_ / "linked.img";
    PlaceLinked(member, disk_, c.link, target);
    // Named relative to the working directory when it is the file itself.
    const std::string medium = c.link == "itself" ? c.member : target;
    const bool drive_b = c.args[c.args.size() - 2] == "B:";
    const RunResult result =
        RunTrakkel(c.args, TrakkelOptions(cwd.path(), drive_b ? drive_a_ : medium,
                                          drive_b ? medium : ""));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(FilesIn(cwd.path()), std::set<std::string>{c.member});
    EXPECT_TRUE(ReadFile(member) == disk_) << "the diskette was changed";
    if (c.link == "symlink") {
      EXPECT_TRUE(std::filesystem::is_symlink(member));
    }
  }
  ExpectDiskUnchanged();
}

// ---- a real Macintosh diskette ------------------------------------------

// hfsutils keep the current volume in $HOME/.hcwd: a home of the test's own.
class TrakkelHfsTest : public TrakkelReadTest {
 protected:
  RunResult Tool(const std::string& name, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = work_.path();
    options.env["HOME"] = home_.path();
    return RunTool(name, args, options, "hfsutils and coreutils");
  }

  // Copies the HFS file `path` out of the volume `image` as raw data.
  std::string CopyOut(const std::string& image, const std::string& path) {
    const std::string local = home_ / "copied-out";
    std::filesystem::remove(local);
    Tool("hmount", {image});
    Tool("hcopy", {"-r", path, local});
    Tool("humount", {});
    return testing_support::FileExists(local) ? ReadFile(local) : "";
  }

  TempDir home_;
};

TEST_F(TrakkelHfsTest, AnHfsDisketteReadsIntoAnImageWhoseFilesComeOutWhole) {
  const std::string readme = "A Macintosh HD diskette made with hfsutils.\n";
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  WriteFile(home_ / "ReadMe.txt", readme);
  WriteFile(home_ / "Data.bin", data);
  Tool("truncate", {"-s", "1474560", drive_a_});
  Tool("hformat", {"-l", "Test", drive_a_});
  Tool("hmount", {drive_a_});
  Tool("hcopy", {"-r", home_ / "ReadMe.txt", ":ReadMe.txt"});
  Tool("hmkdir", {":Folder"});
  Tool("hcopy", {"-r", home_ / "Data.bin", ":Folder:Data.bin"});
  Tool("humount", {});
  ASSERT_FALSE(HasFailure());
  const std::string diskette = ReadFile(drive_a_);
  ASSERT_EQ(diskette.size(), static_cast<std::size_t>(kDiskBytes));

  const RunResult result = Read({}, "MAC");
  EXPECT_EQ(result.out, kCompleteRead);
  ASSERT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_TRUE(ReadFile(work_ / "MAC.RAW") == diskette);
  EXPECT_EQ(CopyOut(work_ / "MAC.RAW", ":ReadMe.txt"), readme);
  EXPECT_TRUE(CopyOut(work_ / "MAC.RAW", ":Folder:Data.bin") == data);
  const RunResult listing = [&] {
    Tool("hmount", {work_ / "MAC.RAW"});
    RunResult names = Tool("hls", {});
    Tool("humount", {});
    return names;
  }();
  EXPECT_EQ(listing.out, "Folder\nReadMe.txt\n");
}

// hcopy -m takes a MacBinary II file only when its header CRC is right; it
// makes of the container the DiskCopy image whose data fork is the DiskCopy
// header and the disk.
TEST_F(TrakkelHfsTest, HcopyTakesTheContainerAsMacBinary) {
  const RunResult result = Read({"/m"}, "MAC");
  ASSERT_EQ(result.exit_code, 0) << Transcript(result);
  const std::string volume = home_ / "big.hfs";
  Tool("truncate", {"-s", "4M", volume});
  Tool("hformat", {"-l", "Big", volume});
  Tool("hmount", {volume});
  Tool("hcopy", {"-m", work_ / "MAC.BIN", ":"});
  const RunResult listing = Tool("hls", {"-l"});
  Tool("humount", {});
  EXPECT_NE(listing.out.find("dImg/dCpy"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("FakeMac.image"), std::string::npos) << listing.out;
  const std::string fork = CopyOut(volume, ":FakeMac.image");
  ASSERT_EQ(fork.size(), 84u + kDiskBytes);
  EXPECT_TRUE(fork.substr(0, 84) == ContainerHeader().substr(128));
  EXPECT_TRUE(fork.substr(84) == disk_);
}

}  // namespace
