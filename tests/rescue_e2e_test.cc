// trakkel-rescue end to end: the built program reads virtual diskettes
// (image files bound to A: and B:, or named as the drive) into a raw image
// and its map. Standard output and standard error are compared byte for
// byte (the time the reading took left out), the image and the map are
// checked, and GNU ddrescue's own tools read and continue the maps, and
// write maps the program goes on from.
//
// A virtual diskette has no bad sectors; a drive that ends early, a drive
// without a disk and an interrupt give unread sectors here. Real bad
// sectors are the emulated USB drive's (tests/qemu) and the fake drive's
// (rescue/*_test.cc).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/big_endian.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"
#include "volumes/hfs/test_volumes.h"

namespace {

using testing_support::CylinderLines;
using testing_support::FileExists;
using testing_support::FindTool;
using testing_support::InteractiveProgram;
using testing_support::kAllRead;
using testing_support::PatternDisk;
using testing_support::Picture;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

// 2880 sectors of 512 bytes: 80 cylinders of 2 sides with 18 sectors each. In hexadecimal this is
// 0x168000, the size in the block line of a map whose disk is wholly read.
constexpr std::size_t kDisk = 1474560;

// Drives as the system names them.
#ifdef _WIN32
const std::string kDriveHelp =
    "DRIVE is A: or B: (the path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B, else\n"
    "the volume \\\\.\\A: or \\\\.\\B:), or a path: a volume such as \\\\.\\E:, or an\n"
    "image file. The drive is only ever read.\n";
const std::string kOtherDriveHint = "for a drive of another letter name its volume, e.g. \\\\.\\E:";
#else
// The paragraph differs by platform because the device names do. It is spliced into the middle of
// kHelp, so its line breaks are part of the text compared.
const std::string kDriveHelp =
    "DRIVE is A: or B: (the path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B, else\n"
    "/dev/fd0 or /dev/fd1), or a path: a floppy device, a USB floppy drive\n"
    "(/dev/sdX) or an image file. The drive is only ever read.\n";
// The tail of the message expected when A: can't be opened. The message for a drive named by its
// path does not have it.
const std::string kOtherDriveHint = "for a USB drive name its device, e.g. /dev/sdb";
#endif

// Compared whole with the output of --help, so a change to an option's wording, its column or the
// exit statuses has to be made here as well.
const std::string kHelp =
    "Usage: trakkel-rescue [OPTION]... DRIVE [IMAGE]\n"
    "  or:  trakkel-rescue [OPTION]... --batch=DIR DRIVE\n"
    "  or:  trakkel-rescue --list [-m FILE] IMAGE\n"
    "Read a damaged Macintosh 1.44 MB diskette into IMAGE, a raw image of\n"
    "1,474,560 bytes, with retries, and keep a map of what is read. Run again\n"
    "with the map, it reads only what is still unread, from any drive.\n"
    "Without IMAGE the image is named after the disk's HFS volume (Games.img,\n"
    "Games-2.img, ...; DISK001.img for a disk without one), map beside it.\n"
    "\n" +
    kDriveHelp +
    "\n"
    "  -m, --map=FILE      the rescue map, a GNU ddrescue mapfile (default IMAGE.map)\n"
    "  -r, --retries=N     tries of a sector after its first failure, 0 to 100\n"
    "                      (default 3)\n"
    "  -f, --format=FORM   after every run also write the image as FORM beside\n"
    "                      IMAGE: raw (IMAGE alone, the default), dc42 (a DiskCopy\n"
    "                      4.2 image, IMAGE's stem + .dc42) or macbinary (that\n"
    "                      image in MacBinary II, stem + .bin)\n"
    "  -b, --batch=DIR     read disk after disk into DIR, each named after its\n"
    "                      volume, until q or the end of the input; a table of\n"
    "                      them at the end, and DIR/summary.csv. A disk already\n"
    "                      in DIR is read on into its image, its row updated\n"
    "      --again         with --batch: ask for DIR's disks with unread sectors\n"
    "                      one after the other, and read on into each image\n"
    "      --extract[=DIR] after every run that comes to its end, also extract the\n"
    "                      disk's files into DIR/STEM (STEM: IMAGE's name without\n"
    "                      its extension; DIR: IMAGE's folder), with its manifest\n"
    "                      DIR/STEM.manifest.csv, as trakkel-files extract does;\n"
    "                      a later run replaces the folder it made, no other one\n"
    "  -v, --verbose       the report lists every unread sector and what it held\n"
    "      --force         read a disk on which no sector of cylinders 0, 40 and 79\n"
    "                      reads, or a 720K disk, all the same\n"
    "  -n, --no-prompt     read at once, without waiting for Return (with\n"
    "                      --batch: wait for another image file at DRIVE)\n"
    "  -l, --list          no reading: say what the unread sectors in IMAGE's map\n"
    "                      took from its HFS volume; without a map, list its files\n"
    "                      and take the sectors holding the marker as unread\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "An unread sector holds the text \"TRAKKEL-RESCUE UNREAD c27 h1 s06\" (its\n"
    "cylinder, head and sector) in IMAGE. When the disk holds an HFS volume, the\n"
    "end of a run says which files, forks and bytes the unread sectors hit.\n"
    "\n"
    "Exit status: 0 every sector read, 1 some sectors unread or a failure,\n"
    "2 a wrong command line.\n";

// Follows the one-line message of each refused command line, on standard error, while standard
// output stays empty.
const std::string kUsageHint =
    "Usage: trakkel-rescue [OPTION]... DRIVE [IMAGE]\n"
    "  or:  trakkel-rescue [OPTION]... --batch=DIR DRIVE\n"
    "Try 'trakkel-rescue --help' for more information.\n";

// Builds the 512 bytes an unread sector holds in the image. Sector 995 gives cylinder 995 / 36 =
// 27, head 995 / 18 % 2 = 1 and sector 995 % 18 + 1 = 6, since only sectors within a side count
// from 1. The text with its name is 32 characters, and 16 of them fill the sector exactly.
std::string Marker(int lba) {
  char name[24];
  std::snprintf(name, sizeof name, "c%02d h%d s%02d", lba / 36, lba / 18 % 2, lba % 18 + 1);
  std::string marker;
  for (int i = 0; i < 16; ++i) marker += std::string("TRAKKEL-RESCUE UNREAD ") + name;
  return marker;
}

// `disk` with sectors from `first` on replaced by their markers.
std::string MarkedFrom(std::string disk, int first) {
  // Each marker is as long as the sector it replaces, so the image keeps its size and the later
  // offsets stay right. `disk` must hold all 2880 sectors, or replace() throws once the offset
  // lies past its end.
  for (int lba = first; lba < 2880; ++lba) disk.replace(std::size_t(lba) * 512, 512, Marker(lba));
  return disk;
}

// "sector 995 (c27 h1 s06)", as the summary and the report name a sector.
std::string Named(int lba) {
  // Numbers the parts as Marker does: the sector number counts from 0 over the whole disk, the s
  // part from 1 within a side.
  char text[48];
  std::snprintf(text, sizeof text, "sector %d (c%02d h%d s%02d)", lba, lba / 36, lba / 18 % 2,
                lba % 18 + 1);
  return text;
}

// The block lines of a map, its comments and status line left out.
std::string Blocks(const std::string& map) {
  // The heading is matched to the space, with the line breaks around it, so what is returned
  // starts at the first block line.
  const std::string heading = "\n#      pos        size  status\n";
  const std::size_t at = map.find(heading);
  // A map without the heading comes back whole behind a note, so that the comparison fails and
  // shows what the map held instead.
  if (at == std::string::npos) return "(no block list in)\n" + map;
  return map.substr(at + heading.size());
}

// Every test gets its own directory, which is also the program's working directory. Relative names
// on a command line therefore land there, and the program's messages repeat them without the
// directory's path.
class RescueE2eTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so disk.img and disk_ are fresh each
  // time. disk_ stays in memory as the bytes a finished image must equal.
  void SetUp() override {
    disk_ = PatternDisk(3);
    WriteFile(dir_ / "disk.img", disk_);
  }

  // The default input is one Return, which answers the prompt to insert the disk. Tests that pass
  // -n have no prompt to answer.
  RunOptions Options(const std::string& drive_a, const std::string& drive_b = "",
                     const std::string& input = "\n") {
    RunOptions options;
    options.cwd = dir_.path();
    options.input = input;
    // An empty argument becomes nullopt rather than an empty path, so that a test can tell "no
    // such variable" from a variable with a value. Both names are always entered, which keeps the
    // outcome from resting on what the caller's environment holds.
    options.env["TRAKKEL_DRIVE_A"] = drive_a.empty() ? std::nullopt : std::optional(drive_a);
    options.env["TRAKKEL_DRIVE_B"] = drive_b.empty() ? std::nullopt : std::optional(drive_b);
    return options;
  }

  // Runs the program to its end and replaces the time the reading took, which is why the expected
  // texts say "Time: T". Standard error is left as it came.
  RunResult Rescue(const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, options);
    result.out = WithoutRescueTime(result.out);
    return result;
  }

  std::string File(const std::string& name) { return ReadFile(dir_ / name); }

  TempDir dir_;
  std::string disk_;
};

// The plain case that the other tests vary: a whole disk, one pass, every sector read at the first
// try.
TEST_F(RescueE2eTest, AGoodDiskGivesWhatTrakkelReadsAndAMapOfOneReadBlock) {
  const RunResult result = Rescue({"A:", "out.img"}, Options(dir_ / "disk.img"));
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  // Picture takes one character per cylinder for each of the two sides, side 0 first. A dot stands
  // for a track side read without trouble, so a good disk gives two rows of 80.
  EXPECT_EQ(result.out,
            "Rescuing drive A: into out.img, map out.img.map\n"
            "Insert the disk in drive A: and press Return\n" +
                CylinderLines(0, 80) + Picture(std::string(80, '.'), std::string(80, '.')) +
                kAllRead);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(File("out.img") == disk_);
  const std::string map = File("out.img.map");
  // One block from 0 of 0x168000 bytes: neighbouring areas with the same status are joined, not
  // listed track by track.
  EXPECT_EQ(Blocks(map), "0x00000000  0x00168000  +\n");
  EXPECT_NE(map.find("\n# Command line: trakkel-rescue A: out.img\n"), std::string::npos) << map;
  // The map's status line in ddrescue's form: current position, current status and current pass.
  // '+' there means the work is finished.
  EXPECT_NE(map.find("\n0x00000000     +               1\n"), std::string::npos) << map;

  // Reads the same disk with the trakkel program itself. Comparing the two images ties the rescue
  // to that program's output and not just to the test's own pattern.
  const RunResult trakkel = testing_support::RunTrakkel(
      {"R", "A:", "REF"}, testing_support::TrakkelOptions(dir_.path(), dir_ / "disk.img"));
  ASSERT_EQ(trakkel.exit_code, 0) << Transcript(trakkel);
  EXPECT_TRUE(File("out.img") == File("REF.RAW"));
}

TEST_F(RescueE2eTest, TheDriveMayBeAPathAndTheMapNamedAnywhere) {
  const RunResult result =
      Rescue({"--no-prompt", "--map", "maps/x.map", "disk.img", "out.img"}, Options(""));
  // The map's directory does not exist: nothing is begun.
  EXPECT_EQ(result.exit_code, 1);
  // Even the "Rescuing" line is absent, so the map's place is checked before the run announces
  // itself. The missing image shows the same for the files.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "trakkel-rescue: can't write the map maps/x.map: No such file or directory\n");
  EXPECT_FALSE(FileExists(dir_ / "out.img"));

  // Only the folder is added and the same command is run again, so the folder alone makes the
  // difference between failure and success.
  std::filesystem::create_directory(dir_ / "maps");
  const RunResult again =
      Rescue({"--no-prompt", "--map", "maps/x.map", "disk.img", "out.img"}, Options(""));
  EXPECT_EQ(again.exit_code, 0) << Transcript(again);
  // A drive given by path is named as typed, without the word "drive", and --no-prompt leaves out
  // the line asking for the disk.
  EXPECT_EQ(again.out, "Rescuing disk.img into out.img, map maps/x.map\n" + CylinderLines(0, 80) +
                           Picture(std::string(80, '.'), std::string(80, '.')) + kAllRead);
  EXPECT_TRUE(File("out.img") == disk_);
  EXPECT_EQ(Blocks(File("maps/x.map")), "0x00000000  0x00168000  +\n");
}

// One rescue in two runs over two drives. The first stops where drive A: ends and the second fills
// in the rest from B:, so the map has to carry everything the second run needs to know.
TEST_F(RescueE2eTest, ADriveThatEndsEarlyAndASecondDriveThatFillsTheGap) {
  // 40 cylinders are a 720K disk's size: --force reads it as a drive that
  // ends early.
  WriteFile(dir_ / "short.img", disk_.substr(0, 40 * 18432));
  // A cylinder is 36 sectors or 18,432 bytes, so 40 of them are 737,280 bytes, exactly half a
  // disk. The first sector the drive lacks is 40 * 36 = 1440.
  const RunResult first = Rescue({"--force", "-n", "A:", "out.img"}, Options(dir_ / "short.img"));
  EXPECT_EQ(first.exit_code, 1);
  // The reading stops at the first request past the drive's end. Cylinder 40 gets a line with both
  // sides blank, sector 1440 counts one try, and the 1439 sectors after it are reported as not
  // tried rather than failed.
  EXPECT_EQ(first.out,
            "Rescuing drive A: into out.img, map out.img.map\n" + CylinderLines(0, 40) +
                CylinderLines(40, 41, "  ") +
                Picture(std::string(40, '.') + std::string(40, ' '),
                        std::string(40, '.') + std::string(40, ' ')) +
                "\nRead 737,280 of 1,474,560 bytes; 1440 sectors unread:\n"
                "  sector 1440 (c40 h0 s01): 1 try\n"
                "  sector 1441 (c40 h0 s02) to sector 2879 (c79 h1 s18) (1439 sectors): not tried\n"
                "Time: T\n");
  // The command to go on with keeps -n but not --force: a resume from this map works without it,
  // as the second run shows.
  EXPECT_EQ(first.err,
            "trakkel-rescue: drive A: has no sector c40 h0 s01: the disk in it is not a whole "
            "1.44 MB disk\n"
            "To go on: trakkel-rescue -n A: out.img\n");
  EXPECT_TRUE(File("out.img") == MarkedFrom(disk_, 1440));
  // The side whose request failed is '*' until its sectors are tried; the
  // status line tells ddrescue to go on copying where the untried part
  // begins.
  EXPECT_EQ(Blocks(File("out.img.map")),
            "0x00000000  0x000B4000  +\n"
            "0x000B4000  0x00002400  *\n"
            "0x000B6400  0x000B1C00  ?\n");
  EXPECT_NE(File("out.img.map").find("\n0x000B6400     ?               1\n"), std::string::npos);

  // A: still names the short image, so a finished rescue proves that the drive on the command line
  // is the one read.
  const RunResult second =
      Rescue({"-n", "B:", "out.img"}, Options(dir_ / "short.img", dir_ / "disk.img"));
  EXPECT_EQ(second.exit_code, 0) << Transcript(second);
  // The first pass takes only the untried part: side 1 of cylinder 40, then cylinders 41 to 79.
  // Side 0 of cylinder 40, marked '*', waits for pass 2, and its '+' in the progress line and in
  // the picture tells a side recovered after a failure from one read at once.
  EXPECT_EQ(second.out,
            "Resuming out.img from its map out.img.map: 737,280 bytes read, 1440 sectors to "
            "read\n" +
                CylinderLines(40, 41, " .") + CylinderLines(41, 80) +
                "Pass 2: the track sides that failed, sector by sector, one try each\n" +
                CylinderLines(40, 41, "+.") +
                Picture(std::string(40, '.') + "+" + std::string(39, '.'), std::string(80, '.')) +
                kAllRead);
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(File("out.img") == disk_);
  // The three blocks of the first run have become one again, so a finished map looks the same
  // whether it took one run or two.
  EXPECT_EQ(Blocks(File("out.img.map")), "0x00000000  0x00168000  +\n");
}

// The command to go on with, and the map's record of the command line, are
// for the system's own shell to read back: sh's single quotes, cmd.exe's
// double quotes (in which a backslash stays one).
TEST_F(RescueE2eTest, TheCommandToGoOnIsQuotedForTheSystemsShell) {
#ifdef _WIN32
  const std::string folder = "my disks\\";
  // The map's name holds an apostrophe and the image's name a space and parentheses, so both need
  // quoting. In cmd.exe's double quotes the apostrophe needs nothing more.
  const std::string map_said = "\"my disks\\it's.map\"", image_said = "\"my disks\\out (1).img\"";
#else
  const std::string folder = "my disks/";
  // Inside sh's single quotes an apostrophe can't be escaped. The quotes are closed, \' is written
  // and the quotes are opened again, which makes it's into 'it'\''s'.
  const std::string map_said = "'my disks/it'\\''s.map'", image_said = "'my disks/out (1).img'";
#endif
  std::filesystem::create_directory(dir_ / "my disks");
  // 60 cylinders and not 40: cylinder 40 is then there for the probe, the disk is not taken for a
  // 720K one, and the run gets as far as the command to go on with without --force.
  WriteFile(dir_ / "short.img", disk_.substr(0, 60 * 18432));
  const RunResult result = Rescue({"-n", "-m", folder + "it's.map", "A:", folder + "out (1).img"},
                                  Options(dir_ / "short.img"));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  // Only the last line matters here, so the error before it is not compared.
  EXPECT_TRUE(result.err.ends_with("\nTo go on: trakkel-rescue -m " + map_said +
                                   " -n A: " + image_said + "\n"))
      << result.err;
  const std::string map = File("my disks/it's.map");
  // The record repeats the arguments in the order they were typed, -n before -m, while the command
  // to go on with is composed anew and puts -m first.
  EXPECT_NE(
      map.find("\n# Command line: trakkel-rescue -n -m " + map_said + " A: " + image_said + "\n"),
      std::string::npos)
      << map;
}

// Both disks are refused before the real reading starts. The run still leaves a map, so that a
// later run with --force can begin from it.
TEST_F(RescueE2eTest, ADiskThatIsNoHighDensityDiskEndsAtTheProbeWithItsMapKept) {
  // A drive of `size` bytes, cut from the start of the pattern disk, and the whole of standard
  // error expected for it.
  struct Case {
    std::size_t size;
    const char* message;
  };
  const Case cases[] = {
      // No sector of it reads: the probe's six requests, and no more.
      {0,
       "trakkel-rescue: No sector found on cylinders 0, 40 and 79: this is not a 1.44 MB disk. A "
       "400K or 800K Mac disk can't be read by a PC drive: use a flux reader or an old Mac. (Or "
       "the disk is unformatted, or too damaged: --force reads it all the same.)\n"},
      {737280,
       "trakkel-rescue: The disk in drive A: is a 720K disk: trakkel-rescue reads 1.44 MB "
       "disks\n"},
  };
  for (const Case& c : cases) {
    // Without this the second case would go on from the first one's map instead of starting a new
    // rescue. Before the first case there is nothing to remove, and the result of remove is
    // ignored for that reason.
    std::remove((dir_ / "out.img").c_str());
    std::remove((dir_ / "out.img.map").c_str());
    WriteFile(dir_ / "odd.img", disk_.substr(0, c.size));
    const RunResult run = Rescue({"-n", "A:", "out.img"}, Options(dir_ / "odd.img"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.message);
    // The whole disk is still marked untried: the requests of the probe do not show in the map as
    // failures.
    EXPECT_EQ(Blocks(File("out.img.map")), "0x00000000  0x00168000  ?\n");
  }
  // --force reads the 720K disk as a drive that ends at cylinder 40.
  const RunResult forced = Rescue({"--force", "-n", "A:", "out.img"}, Options(dir_ / "odd.img"));
  EXPECT_EQ(forced.exit_code, 1);
  EXPECT_NE(forced.out.find("\nRead 737,280 of 1,474,560 bytes; 1440 sectors unread:\n"),
            std::string::npos)
      << forced.out;
}

// Reading a second disk into a half-finished image would mix the two, so a resume has to notice
// the difference before it writes anything.
TEST_F(RescueE2eTest, AResumeWithAnotherDiskInTheDriveIsRefusedWithNothingWritten) {
  WriteFile(dir_ / "short.img", disk_.substr(0, 50 * 18432));
  // The run ends at cylinder 50 with exit status 1, which leaves an image and a map with sectors
  // both read and unread. The drive is a path, so neither variable is needed.
  ASSERT_EQ(Rescue({"-n", "short.img", "a.img"}, Options("")).exit_code, 1);
  const std::string image = File("a.img"), map = File("a.img.map");
  // Another seed gives a disk of the same size with other contents. They differ from the very
  // first sector on, which is why the message names sector 0.
  WriteFile(dir_ / "d2.img", PatternDisk(8));
  const RunResult other = Rescue({"-n", "d2.img", "a.img"}, Options(""));
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_EQ(other.err,
            "trakkel-rescue: The disk in d2.img is not the disk of a.img: sector 0 (c00 h0 s01) "
            "differs\n");
  // Compared with the copies taken before the refused run, because an exit status alone would not
  // show a file that had been touched.
  EXPECT_TRUE(File("a.img") == image);
  EXPECT_EQ(File("a.img.map"), map);
}

#ifndef _WIN32
// Permissions that deny reading (geteuid, chmod): Linux only.
// A drive that can't be opened is told with its reason, and a new rescue
// leaves no image full of markers and no map behind.
TEST_F(RescueE2eTest, ADriveThatCantBeOpenedIsToldAndLeavesNothingBehind) {
  std::filesystem::create_directory(dir_ / "folder");
  WriteFile(dir_ / "locked.img", disk_);
  std::filesystem::permissions(dir_ / "locked.img", std::filesystem::perms::none);
  const bool root = ::geteuid() == 0;  // permissions don't stop root
  // drive_a is the path A: stands for. When it is empty the drive is named directly, as the second
  // argument. An empty message marks a case that can't be tested under the present user.
  struct Case {
    std::vector<std::string> args;
    std::string drive_a;
    std::string message;
  };
  const std::string missing = dir_ / "not-there.img";
  // The three reasons come from the system's own error texts. Only the message for A: gives the
  // path behind the letter and the hint about other drives, since the user typed neither.
  const Case cases[] = {
      {{"-n", "A:", "out.img"},
       missing,
       "trakkel-rescue: can't open drive A: (" + missing + "): No such file or directory; " +
           kOtherDriveHint + "\n"},
      {{"-n", "folder", "out.img"},
       "",
       "trakkel-rescue: can't open the drive folder: Is a directory\n"},
      {{"-n", "locked.img", "out.img"},
       "",
       root ? "" : "trakkel-rescue: can't open the drive locked.img: Permission denied\n"},
  };
  for (const Case& c : cases) {
    // Root can read the locked file, so that case would not fail as expected and is passed over.
    if (c.message.empty()) continue;
    const RunResult run = Rescue(c.args, Options(c.drive_a));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.message);
    // The opening line is printed before the drive is opened, so it appears even when the drive
    // can't be. args[1] is the drive because "-n" comes first in every case.
    EXPECT_EQ(run.out, "Rescuing " + (c.drive_a.empty() ? c.args[1] : "drive A:") +
                           " into out.img, map out.img.map\n");
    EXPECT_FALSE(FileExists(dir_ / "out.img"));
    EXPECT_FALSE(FileExists(dir_ / "out.img.map"));
  }

  // A resume keeps its files as they were, and goes on once the drive opens.
  WriteFile(dir_ / "short.img", disk_.substr(0, 50 * 18432));
  // Starts a rescue that has something to lose, 50 cylinders read, so the failed opening after it
  // tests a resume and not a new run.
  ASSERT_EQ(Rescue({"-n", "short.img", "out.img"}, Options("")).exit_code, 1);
  const std::string map = File("out.img.map");
  const RunResult gone = Rescue({"-n", "A:", "out.img"}, Options(missing));
  EXPECT_EQ(gone.exit_code, 1);
  // A map rewritten with failures for a drive that never opened would lose the difference between
  // sectors tried and sectors still to try.
  EXPECT_EQ(File("out.img.map"), map);
  const RunResult resumed = Rescue({"-n", "A:", "out.img"}, Options(dir_ / "disk.img"));
  EXPECT_EQ(resumed.exit_code, 0) << Transcript(resumed);
  EXPECT_TRUE(File("out.img") == disk_);
}
#endif  // _WIN32

// Signals at the prompt: Linux only (tests/windows.cmake).
TEST_F(RescueE2eTest, AnInterruptAtThePromptEndsTheRunAndLeavesNothingBehind) {
  // An interrupted run must leave no files, and the next signal depends on that: with an image or
  // a map left over, its run would not be a new rescue and its output would differ.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    InteractiveProgram program(ProgramPath("trakkel-rescue"), {"A:", "out.img"},
                               Options(dir_ / "disk.img"));
    // Waiting for the end of the prompt makes sure the program is waiting for input when the
    // signal arrives. Sent earlier, it could arrive before the output compared below was written.
    ASSERT_TRUE(program.WaitFor("press Return\n"));
    ASSERT_TRUE(program.Signal(signal));
    RunResult result = program.Finish();
    // An ordinary exit status with a message, not death by the signal, so the program has dealt
    // with the signal itself.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out,
              "Rescuing drive A: into out.img, map out.img.map\n"
              "Insert the disk in drive A: and press Return\n");
    EXPECT_EQ(result.err, "trakkel-rescue: interrupted\n");
    EXPECT_FALSE(FileExists(dir_ / "out.img"));
    EXPECT_FALSE(FileExists(dir_ / "out.img.map"));
  }
  // The same names are used once more without an interrupt, to show that the earlier runs left
  // nothing that stands in the way.
  const RunResult read = Rescue({"A:", "out.img"}, Options(dir_ / "disk.img"));
  EXPECT_EQ(read.exit_code, 0) << Transcript(read);
  EXPECT_TRUE(File("out.img") == disk_);
}

// Losing the progress display must not cost the data: the reading goes on to the end and only the
// exit status and one error line tell of it.
TEST_F(RescueE2eTest, AClosedStandardOutputIsReportedAndTheRescueGoesOn) {
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"A:", "out.img"},
                             Options(dir_ / "disk.img"));
  ASSERT_TRUE(program.WaitFor("press Return\n"));
  // Closed after the prompt and before Return, so that the prompt gets through and the progress
  // lines after it can't be written.
  program.CloseOutput();
  ASSERT_TRUE(program.Send("\n"));
  const RunResult result = program.Finish();
  // Status 1 although every sector was read, as the image and map below show: the failure it
  // reports is that of the output.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "trakkel-rescue: write error on standard output\n");
  EXPECT_TRUE(File("out.img") == disk_);
  EXPECT_EQ(Blocks(File("out.img.map")), "0x00000000  0x00168000  +\n");
}

// A file that has contents but no map may be anything. The program can't tell which of its sectors
// are read, so it refuses instead of overwriting it.
TEST_F(RescueE2eTest, AnImageWithDataAndNoMapIsRefusedAndLeftAlone) {
  WriteFile(dir_ / "precious.img", "my own data");
  const RunResult result = Rescue({"A:", "precious.img"}, Options(dir_ / "disk.img"));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "trakkel-rescue: precious.img exists, and its map precious.img.map does not: refusing "
            "to write into it (name its map with -m, or remove it)\n");
  EXPECT_EQ(File("precious.img"), "my own data");
  // No map may be made either: with one beside the file, the next run would no longer see the
  // state that made this one refuse.
  EXPECT_FALSE(FileExists(dir_ / "precious.img.map"));
}

// Help and version go to standard output with status 0. A wrong command line says nothing there,
// gives its message and the usage on standard error, and ends with 2.
TEST_F(RescueE2eTest, HelpVersionAndRefusedCommandLines) {
  const RunResult help = Rescue({"--help"}, Options(""));
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kHelp);
  EXPECT_EQ(help.err, "");
  const RunResult version = Rescue({"-V"}, Options(""));
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "trakkel-rescue (Trakkel tools) 0.99\n");

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Some cases mark a limit: --retry is refused because long options are not completed from a
  // beginning, 101 is one past the highest number of retries, and with --batch the operand after
  // DRIVE is already one too many.
  const Case cases[] = {
      {{}, "missing DRIVE"},
      {{"--batch", "box", "A:", "x"}, "extra operand 'x'"},
      {{"-f", "dsk", "A:", "x"}, "invalid image form 'dsk': raw, dc42 or macbinary"},
      {{"A:", "x", "y"}, "extra operand 'y'"},
      {{"--retry=2", "A:", "x"}, "unrecognized option '--retry'"},
      {{"-q", "A:", "x"}, "invalid option -- 'q'"},
      {{"A:", "x", "-r"}, "option requires an argument -- 'r'"},
      {{"A:", "x", "--map"}, "option '--map' requires an argument"},
      {{"-r", "x", "A:", "x"}, "invalid number of retries: 'x'"},
      {{"D:", "x"}, "unknown drive 'D:': A:, B: or a path"},
      {{"-r", "101", "A:", "x"}, "invalid number of retries: '101'"},
      // No folder named "-n", and no batch without its folder.
      {{"--batch", "-n", "x"}, "option '--batch' requires an argument"},
      {{"A:", "--batch"}, "option '--batch' requires an argument"},
  };
  for (const Case& c : cases) {
    // A: is a readable disk in each case, so the refusal can only come from the arguments and not
    // from a drive that fails to open.
    const RunResult result = Rescue(c.args, Options(dir_ / "disk.img"));
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "trakkel-rescue: " + c.message + "\n" + kUsageHint);
  }
  // x is the image in several of the cases. Checking once after the loop covers them all, since
  // nothing in between removes files.
  EXPECT_FALSE(FileExists(dir_ / "x"));
  EXPECT_FALSE(FileExists(dir_ / "x.map"));
  EXPECT_FALSE(FileExists(dir_ / "-n"));
}

// ---------------------------------------------------------------------------
// GNU ddrescue's tools and this program read each other's maps.

class DdrescueTest : public RescueE2eTest {
 protected:
  // The base's SetUp has to run first, as it writes disk.img. When a tool is missing, GTEST_SKIP
  // leaves SetUp and GoogleTest does not run the test's body, so the tests may take both paths as
  // found.
  void SetUp() override {
    RescueE2eTest::SetUp();
    ddrescue_ = FindTool("ddrescue");
    ddrescuelog_ = FindTool("ddrescuelog");
    if (ddrescue_.empty() || ddrescuelog_.empty()) {
      GTEST_SKIP() << "ddrescue and ddrescuelog (Debian package gddrescue) are not installed";
    }
  }

  // Runs a ddrescue tool in the same directory, so that it and the rescue program name the files
  // alike. It gets no input, and its output is kept as it came.
  RunResult Tool(const std::string& tool, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.path();
    options.no_input = true;
    return RunProgram(tool, args, options);
  }

  std::string ddrescue_, ddrescuelog_;
};

// Lets ddrescuelog judge the map, so that its form and its meaning are checked by a reader other
// than this project's own.
TEST_F(DdrescueTest, DdrescuelogShowsWhatOurMapSays) {
  WriteFile(dir_ / "short.img", disk_.substr(0, 40 * 18432));
  ASSERT_EQ(Rescue({"--force", "-n", "A:", "out.img"}, Options(dir_ / "short.img")).exit_code, 1);
  const RunResult status = Tool(ddrescuelog_, {"-t", "out.img.map"});
  ASSERT_EQ(status.exit_code, 0) << Transcript(status);
  // The sizes of our summary and map: 737,280 bytes read, the 9,216 of the
  // side that failed, 728,064 untried.
  for (const char* line : {"   current pos:   746496 B,  current status: copying\n",
                           "mapfile extent:    1474 kB,  in      3 area(s)\n",
                           "     non-tried:   728064 B,  in      1 area(s)  ( 49.38%)\n",
                           "       rescued:   737280 B,  in      1 area(s)  ( 50%)\n",
                           "   non-trimmed:     9216 B,  in      1 area(s)  (  0.63%)\n",
                           "    bad-sector:        0 B,  in      0 area(s)  (  0%)\n"}) {
    EXPECT_NE(status.out.find(line), std::string::npos) << line << "in\n" << status.out;
  }
  // The sectors of each kind, exactly.
  const RunResult trimmed = Tool(ddrescuelog_, {"-l*", "out.img.map"});
  std::string expected;
  for (int lba = 1440; lba < 1458; ++lba) expected += std::to_string(lba) + "\n";
  EXPECT_EQ(trimmed.out, expected);
}

TEST_F(DdrescueTest, DdrescueGoesOnFromOurMap) {
  WriteFile(dir_ / "short.img", disk_.substr(0, 40 * 18432));
  ASSERT_EQ(Rescue({"--force", "-n", "A:", "out.img"}, Options(dir_ / "short.img")).exit_code, 1);
  // ddrescue gets the whole disk as its source with our image and map, so it only has to copy what
  // the map does not mark as read.
  const RunResult ddrescue = Tool(ddrescue_, {"disk.img", "out.img", "out.img.map"});
  ASSERT_EQ(ddrescue.exit_code, 0) << Transcript(ddrescue);
  EXPECT_TRUE(File("out.img") == disk_);
  EXPECT_EQ(Blocks(File("out.img.map")), "0x00000000  0x00168000  +\n");
  // And the map ddrescue wrote back says there is nothing left for us.
  const RunResult rescue = Rescue({"-n", "A:", "out.img"}, Options(dir_ / "disk.img"));
  EXPECT_EQ(rescue.exit_code, 0);
  // A complete map ends the run before any reading: there is no "Rescuing" line, no cylinder lines
  // and no picture.
  EXPECT_EQ(rescue.out, "out.img is complete: its map out.img.map lists every byte as read.\n");
}

#ifndef _WIN32
// A name with a line break (Windows' names hold none): the map's record of
// the command line stays one line, so the map reads back, in a run that
// goes on from it and in ddrescuelog.
TEST_F(DdrescueTest, AnImageNamedWithALineBreakKeepsItsMapReadable) {
  WriteFile(dir_ / "short.img", disk_.substr(0, 60 * 18432));
  const std::string image = "two\nlines.img";
  const RunResult first = Rescue({"-n", "A:", image}, Options(dir_ / "short.img"));
  EXPECT_EQ(first.exit_code, 1) << Transcript(first);
  const std::string map = File(image + ".map");
  // The line break is written as \n within $'...', a form that shells such as bash read back as
  // the real name. A raw line break would put the rest of the name on a line of its own, outside
  // the comment.
  EXPECT_NE(map.find("\n# Command line: trakkel-rescue -n A: $'two\\nlines.img'\n"),
            std::string::npos)
      << map;
  const RunResult status = Tool(ddrescuelog_, {"-t", image + ".map"});
  EXPECT_EQ(status.exit_code, 0) << Transcript(status);
  const RunResult second = Rescue({"-n", "A:", image}, Options(dir_ / "disk.img"));
  EXPECT_EQ(second.exit_code, 0) << Transcript(second);
  EXPECT_TRUE(File(image) == disk_);
}
#endif

TEST_F(DdrescueTest, WeGoOnFromMapsDdrescueWrote) {
  // `limits` are the ddrescue options that make it stop early, and `resuming` is how our program
  // must count what is then left.
  struct Case {
    std::vector<std::string> limits;
    std::string resuming;
  };
  // 512,000 bytes are 1000 whole sectors, which leaves 1880. The second range, 100,000 to 110,000,
  // holds only sectors 196 to 213 whole. Those 18 leave 2862, because sectors 195 and 214, read in
  // part, have to be read again, while the bytes are still counted as 10,000.
  const Case cases[] = {
      // The first 512,000 bytes; ddrescue's image ends there.
      {{"-s", "512000"}, "512,000 bytes read, 1880 sectors to read"},
      // 10,000 bytes from 100,000: the map's blocks cut sectors.
      {{"-i", "100000", "-s", "10000"}, "10,000 bytes read, 2862 sectors to read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resuming);
    // ddrescue goes on from a map it finds, so the files of the case before have to go first.
    std::filesystem::remove(dir_ / "dd.img");
    std::filesystem::remove(dir_ / "dd.map");
    std::vector<std::string> args = c.limits;
    args.insert(args.end(), {"disk.img", "dd.img", "dd.map"});
    const RunResult ddrescue = Tool(ddrescue_, args);
    ASSERT_EQ(ddrescue.exit_code, 0) << Transcript(ddrescue);
    // Makes sure that the image really is shorter than a disk, as the resume then also has to
    // bring it to full size.
    ASSERT_LT(File("dd.img").size(), kDisk);

    const RunResult rescue =
        Rescue({"-n", "-m", "dd.map", "A:", "dd.img"}, Options(dir_ / "disk.img"));
    EXPECT_EQ(rescue.exit_code, 0) << Transcript(rescue);
    // Only the first line is compared. The progress after it depends on where the limits fell, and
    // the finished image and map are checked below.
    EXPECT_EQ(rescue.out.substr(0, rescue.out.find('\n') + 1),
              "Resuming dd.img from its map dd.map: " + c.resuming + "\n");
    EXPECT_TRUE(File("dd.img") == disk_);
    EXPECT_EQ(Blocks(File("dd.map")), "0x00000000  0x00168000  +\n");
    // With -D ddrescuelog's exit status says whether the map is finished, so 0 is its own word
    // that nothing is left.
    EXPECT_EQ(Tool(ddrescuelog_, {"-D", "dd.map"}).exit_code, 0) << "ddrescuelog: not finished";
  }
}

// --list: the report on an image and a map, no drive.

// A GNU ddrescue mapfile of a whole disk, read but for the sectors in `bad`.
std::string MapWithBad(const std::set<int>& bad) {
  std::string map = "# Mapfile. Created by hand\n0x00000000     +               1\n";
  char line[64];
  long long pos = 0;
  // Adds a block from `pos` up to `end` and moves `pos` there. An empty one is left out: sector 0
  // has nothing before it, two bad sectors in a row have nothing between them, and after a bad
  // last sector nothing follows.
  const auto block = [&](long long end, char status) {
    if (end <= pos) return;
    std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n", pos, end - pos, status);
    map += line;
    pos = end;
  };
  for (const int lba : bad) {
    block(lba * 512LL, '+');
    block(lba * 512LL + 512, '-');
  }
  block(kDisk, '+');
  return map;
}

// The sector holding the 512 bytes (fewer at its end) of a fork from
// `offset`, by search of the image: independent of the program's walk.
int SectorOf(const std::vector<std::uint8_t>& image, const std::string& fork, std::size_t offset) {
  const long lba = hfs::test::FindSector(image, fork.substr(offset, 512));
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. The
  // caller then goes on with a negative sector number in a test already marked as failed.
  EXPECT_GE(lba, 0) << "bytes " << offset << " of a fork not found";
  return static_cast<int>(lba);
}

// The allocation block that holds `lba`, by the master directory block.
long BlockOf(const std::vector<std::uint8_t>& image, int lba) {
  const long first_block_sector = common::BigEndian16(image.data() + 1024 + 28);
  const long block_size = common::BigEndian32(image.data() + 1024 + 20);
  return (lba - first_block_sector) * 512 / block_size;
}

// The result refers into `files`, so the list must outlive it. A path not found fails the test and
// gives the first file, which needs a list that is not empty.
const hfs::test::SampleFile& FileAt(const std::vector<hfs::test::SampleFile>& files,
                                    const std::string& path) {
  for (const auto& file : files) {
    if (file.path == path) return file;
  }
  ADD_FAILURE() << path;
  return files.front();
}

// Adds the volumes and the means to show that --list leaves the directory alone: Files() is taken
// before and after a run and the two are compared.
class RescueListTest : public RescueE2eTest {
 protected:
  // Every file in the directory with its contents: --list writes nothing.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    // Goes one level deep and reads each entry as a file, so the tests that use it must not make
    // folders in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return files;
  }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteFile(dir_ / name, std::string(bytes.begin(), bytes.end()));
  }
  // The volume Small: "Read Me" (kReadMe) and the folder Letters with
  // "Aunt" (kAunt), and the listing --list gives of it without a map.
  static std::vector<std::uint8_t> SmallVolume() {
    // The steps build on each other: the folder must exist before Aunt is copied into it, and the
    // volume is unmounted before its image is fetched.
    hfs::test::VolumeMaker maker;
    maker.Format("small.img", "Small");
    maker.CopyIn(":Read Me", kReadMe);
    maker.Tool("hmkdir", {":Letters"});
    maker.CopyIn(":Letters:Aunt", kAunt);
    maker.Unmount();
    return maker.Image("small.img");
  }
  // 700 bytes take two sectors, and the 3000 bytes of kAunt below take six. The two seeds differ
  // so that a sector found by its contents belongs to one file only.
  inline static const std::string kReadMe = testing_support::PatternBytes(700, 1);
  inline static const std::string kAunt = testing_support::PatternBytes(3000, 2);
  static constexpr const char* kSmallListing =
      "Small:\n"
      "d  1 item                             Letters\n"
      "f  \?\?\?\?/UNIX         700           0  Read Me\n"
      "\n"
      "Small:Letters:\n"
      "f  \?\?\?\?/UNIX        3000           0  Aunt\n"
      "\n";
};

TEST_F(RescueListTest, NamesTheFilesForksAndBytesOnTheSectorsTheMapMarksBad) {
  hfs::test::VolumeMaker maker;
  const hfs::test::FragVolume frag = hfs::test::MakeFragVolume(maker);
  const std::string& big_frag = FileAt(frag.files, "Frag:BigFrag").data;
  const std::string& big3 = FileAt(frag.files, "Frag:Big3").data;
  // BigFrag lies in more pieces than the three extents its catalog record
  // holds: the others are in the extents overflow tree.
  int runs = 0;
  // Counts the pieces by looking up every sector of the file in turn. A new piece begins at the
  // first sector and wherever a sector does not directly follow the one before it.
  for (std::size_t offset = 0, last = 0; offset < big_frag.size(); offset += 512) {
    const std::size_t lba = static_cast<std::size_t>(SectorOf(frag.image, big_frag, offset));
    runs += offset == 0 || lba != last + 1;
    last = lba;
  }
  EXPECT_GT(runs, 3);
  const int in_overflow = SectorOf(frag.image, big_frag, 35840);  // bytes 35840-36351
  // The file is 40,000 bytes long, so its last sector holds 64 bytes of it, 39936 to 39999. The
  // other 448 bytes of the sector's 512 are slack, which -v names but which counts as no damage.
  const int at_end = SectorOf(frag.image, big_frag, 39936);       // bytes 39936-39999
  const int in_big3 = SectorOf(frag.image, big3, 1024);
  int in_free = -1;  // a deleted file's bytes, still in free space
  // The space of a deleted file may have been used again, so each one is tried until the bytes of
  // one are found. If none is, in_free stays negative and the test stops at the next check.
  for (const std::string& deleted : frag.deleted) {
    if ((in_free = static_cast<int>(hfs::test::FindSector(frag.image, deleted))) >= 0) break;
  }
  ASSERT_GE(in_free, 0);
  Put("frag.img", frag.image);
  WriteFile(dir_ / "frag.img.map", MapWithBad({in_overflow, at_end, in_big3, in_free}));
  // Taken after the map is written, so that the map is among the files that must not change.
  const auto before = Files();

  const RunResult result = Rescue({"--list", "frag.img"}, Options(""));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);  // sectors unread
  const RunResult every = Rescue({"--list", "-v", "frag.img"}, Options(""));
  const std::size_t files = frag.files.size();
  // Keyed by sector number, so walking it gives the lines in disk order, as -v prints them. Where
  // the volume's maker put each piece thus does not matter to the test.
  std::map<int, std::string> sector_lines = {
      {in_overflow, "data fork bytes 35840-36351 of Frag:BigFrag"},
      {at_end, "data fork bytes 39936-39999, slack 40000-40447 of Frag:BigFrag"},
      {in_big3, "data fork bytes 1024-1535 of Frag:Big3"},
      {in_free, "free space (block " + std::to_string(BlockOf(frag.image, in_free)) + ")"},
  };
  // The damage is gathered by file: BigFrag's two sectors share one line and leave two damaged
  // files, hence files - 2 intact. The slack is not mentioned, and the sector in free space is
  // counted apart as no loss.
  const std::string expected = "HFS volume Frag: " + std::to_string(files) +
                               " files\n"
                               "damaged: data fork bytes 1024-1535 of Frag:Big3\n"
                               "damaged: data fork bytes 35840-36351, 39936-39999 of Frag:BigFrag\n"
                               "intact files: " +
                               std::to_string(files - 2) + " of " + std::to_string(files) +
                               "\n"
                               "1 unread sector in free space: nothing lost\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  // -v: every sector after it.
  std::string every_sector;
  for (const auto& [lba, line] : sector_lines) every_sector += Named(lba) + ": " + line + "\n";
  // The -v report is the plain one with the sector lines after it. The plain run above must not
  // have them.
  EXPECT_EQ(every.out, expected + every_sector);
  EXPECT_EQ(Files(), before);

  // The same with the map named by -m, and with every sector read.
  WriteFile(dir_ / "all.map", MapWithBad({}));
  // With nothing unread the report shrinks to a single line and the exit status is 0. The map
  // beside the image still marks bad sectors, so this also shows that -m takes its place.
  const RunResult whole = Rescue({"-l", "-m", "all.map", "frag.img"}, Options(""));
  EXPECT_EQ(whole.exit_code, 0) << Transcript(whole);
  EXPECT_EQ(whole.out, "HFS volume Frag: " + std::to_string(files) + " files, all intact\n");
}

TEST_F(RescueListTest, ACatalogLeafUnreadSaysWhichFilesMayBeMissing) {
  hfs::test::VolumeMaker maker;
  const hfs::test::FragVolume frag = hfs::test::MakeFragVolume(maker);
  Put("frag.img", frag.image);
  // The catalog leaf that holds the record of f0101: a node (512 bytes,
  // one sector) of kind -1 (byte 8) with the name as a Pascal string. Old
  // copies of it may lie in nodes the catalog no longer uses: those must
  // cost nothing, the one in use the records around f0101.
  const std::string key = std::string("\x05") + "f0101";
  int leaves_in_use = 0;
  // Looks at each sector of the image as if it were a node and keeps those whose byte 8 is 0xFF
  // and which hold the key. The search ends within the sector, so a match can't run over into the
  // next one.
  for (std::size_t node = 0; node < frag.image.size(); node += 512) {
    const auto begin = frag.image.begin() + static_cast<long>(node);
    if (frag.image[node + 8] != 0xFF ||
        std::search(begin, begin + 512, key.begin(), key.end()) == begin + 512) {
      continue;
    }
    const int lba = static_cast<int>(node / 512);
    // Each candidate is tried alone: the map is written anew with this sector as the only bad one.
    WriteFile(dir_ / "frag.img.map", MapWithBad({lba}));
    const RunResult result = Rescue({"--list", "-v", "frag.img"}, Options(""));
    EXPECT_EQ(result.exit_code, 1) << Transcript(result);
    const std::string heading = "HFS volume Frag: ";
    const std::string sector = "\n" + Named(lba) + ": catalog node ";
    ASSERT_EQ(result.out.find(heading), 0u) << result.out;
    ASSERT_NE(result.out.find(sector), std::string::npos) << result.out;
    // The program calls this node free, so it holds only an old copy. All 602 files must then
    // still be counted as intact.
    if (result.out.find(" (free)\n") != std::string::npos) {
      EXPECT_NE(result.out.find("\nintact files: 602 of 602\n"), std::string::npos) << result.out;
      continue;
    }
    ++leaves_in_use;
    EXPECT_NE(result.out.find(" (leaf)\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ncatalog unreadable at node "), std::string::npos) << result.out;
    // may be missing: entries after "f0090" and before "f0111" in Frag
    const std::string gap = "\nmay be missing: entries after \"f";
    const std::size_t at = result.out.find(gap);
    ASSERT_NE(at, std::string::npos) << result.out;
    // The names are f and four digits, so the four characters after the f are the number, read in
    // base 10 in spite of leading zeros: "0090" gives 90. Together with the number read below it
    // bounds the gap, which has to enclose 101.
    const int after = std::stoi(result.out.substr(at + gap.size(), 4));
    const std::string before_text = "\" and before \"f";
    const std::size_t before_at = result.out.find(before_text, at);
    ASSERT_NE(before_at, std::string::npos) << result.out;
    const int before = std::stoi(result.out.substr(before_at + before_text.size(), 4));
    EXPECT_LT(after, 101);
    EXPECT_GT(before, 101);
    // The name must end after its four digits and be followed by the folder. The ten characters
    // compared are the closing quote, " in Frag" and the line break.
    EXPECT_EQ(result.out.substr(before_at + before_text.size() + 4, 10), "\" in Frag\n")
        << result.out;
    // With records missing from the catalog the number of files is not known, so the report may
    // not give a count "of" a total. It says how many files were found intact and that others may
    // be missing.
    EXPECT_EQ(result.out.find("\nintact files: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" files found intact; files may be missing (see below)\n"),
              std::string::npos)
        << result.out;
  }
  // Guards the loop itself: with no candidate found the checks in it would not run and the test
  // would pass for nothing, and two nodes in use can't both hold the one record.
  EXPECT_EQ(leaves_in_use, 1);
}

TEST_F(RescueListTest, WithoutAMapItListsTheVolume) {
  Put("small.img", SmallVolume());
  const auto before = Files();

  const RunResult result = Rescue({"--list", "small.img"}, Options(""));
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.out, std::string(kSmallListing) + "HFS volume Small: 2 files, all intact\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Files(), before);
}

// The catalog's header node unread: the leaf chain, rebuilt from the leaves
// that link to each other both ways, still names every file.
TEST_F(RescueListTest, ALostCatalogHeaderNodeStillListsEveryFile) {
  const std::vector<std::uint8_t> image = SmallVolume();
  const long block_size = common::BigEndian32(image.data() + 1024 + 20);
  // The catalog's first extent is at byte 150 of the master directory block, and its first number
  // is the block where the catalog begins. Node 0 is the first sector there: with blocks of 512
  // bytes from sector 16 on, block 5 gives 16 + 5 * 512 / 512 = 21.
  const long header = common::BigEndian16(image.data() + 1024 + 28) +
                      common::BigEndian16(image.data() + 1024 + 150) * block_size / 512;
  Put("small.img", image);
  WriteFile(dir_ / "small.img.map", MapWithBad({static_cast<int>(header)}));

  const RunResult result = Rescue({"--list", "small.img"}, Options(""));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  // With a map present the listing of files is not printed, only the report. Both files are
  // intact, yet the exit status is 1 because a sector is unread.
  EXPECT_EQ(result.out,
            "HFS volume Small: 2 files\n"
            "intact files: 2 of 2\n"
            "unread: catalog node 0\n"
            "catalog unreadable at node 0: it lies on unread sector " +
                std::to_string(header) +
                "\n"
                "catalog leaf chain rebuilt without its header node: 2 leaf nodes "
                "that link to each other both ways, in 1 piece\n");
  EXPECT_EQ(result.err, "");
}

// An image whose map is lost: the sectors that hold their own unread
// marker are what the rescue could not read; a marker at another sector's
// place is data like any other.
TEST_F(RescueListTest, WithoutAMapTheSectorsHoldingTheirMarkerAreUnread) {
  std::vector<std::uint8_t> image = SmallVolume();
  const int unread = SectorOf(image, kAunt, 1024);
  // Both places are looked up before either is overwritten, because SectorOf finds a sector by its
  // contents.
  const int elsewhere = SectorOf(image, kReadMe, 0);
  // Overwrites a sector in place. A marker is exactly 512 bytes long, so the sectors beside it are
  // untouched.
  const auto put = [&image](int lba, const std::string& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + lba * 512L);
  };
  put(unread, Marker(unread));
  // The marker of the next sector, so it does not match its place. Read Me has to stay intact in
  // the report even though its bytes are not the original ones.
  put(elsewhere, Marker(elsewhere + 1));
  Put("small.img", image);

  const RunResult result = Rescue({"--list", "small.img"}, Options(""));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  // The listing comes first, then the note on where the unread sectors were learned from, then the
  // report. Bytes 1024 to 1535 are the third sector of Aunt, the one marked above.
  EXPECT_EQ(result.out, std::string(kSmallListing) +
                            "no map for small.img: 1 sector holds the marker of an unread sector\n"
                            "HFS volume Small: 2 files\n"
                            "damaged: data fork bytes 1024-1535 of Small:Letters:Aunt\n"
                            "intact files: 1 of 2\n");
  EXPECT_EQ(result.err, "");
}

// ddrescue stops where reading stopped: without a map, what an image
// shorter than a disk does not hold is unread, never "all intact".
TEST_F(RescueListTest, WithoutAMapTheBytesPastTheEndOfAShortImageAreUnread) {
  std::vector<std::uint8_t> image = SmallVolume();
  // The cut is at 512,000 bytes, a sector boundary, which leaves 2880 - 1000 = 1880 sectors past
  // the end.
  image.resize(1000 * 512);
  Put("small.img", image);
  const RunResult result = Rescue({"--list", "small.img"}, Options(""));
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  // Finding the text at position 0 compares only the beginning of the output. The rest is checked
  // by the two searches that follow.
  EXPECT_EQ(result.out.find(std::string(kSmallListing) +
                            "no map for small.img: it ends at byte 512,000, and the 1880 sectors "
                            "past its end are unread\n"
                            "HFS volume Small: 2 files\n"),
            0u)
      << result.out;
  EXPECT_EQ(result.out.find("all intact"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" unread sectors in free space: nothing lost\n"), std::string::npos)
      << result.out;
}

// Each failure gives status 1 and a message that names the file at fault, with nothing on standard
// output and no file changed or made.
TEST_F(RescueListTest, WhatCantBeListedIsSaid) {
  WriteFile(dir_ / "empty.img", "");
  const struct Case {
    std::vector<std::string> args;
    // Only the beginning of the message. The first case ends at "(found ", since what comes next
    // depends on the bytes of the pattern disk.
    std::string err;
  } cases[] = {
      {{"--list", "disk.img"},
       "trakkel-rescue: disk.img: not an HFS volume: no HFS signature at byte 1024 (found "},
      {{"--list", "-m", "none.map", "disk.img"},
       "trakkel-rescue: can't open none.map: No such file or directory\n"},
      {{"--list", "gone.img"}, "trakkel-rescue: can't open gone.img: No such file or directory\n"},
      {{"--list", "."}, "trakkel-rescue: . is not a regular file\n"},
      {{"--list", "empty.img"},
       "trakkel-rescue: empty.img: not an HFS volume: the image of 0 bytes is too small to hold "
       "one\n"},
  };
  const auto before = Files();
  for (const Case& c : cases) {
    const RunResult result = Rescue(c.args, Options(""));
    EXPECT_EQ(result.exit_code, 1) << c.args.back();
    EXPECT_EQ(result.out, "");
    // Cuts the message to the expected length before comparing. A message shorter than that still
    // fails.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
  }
  EXPECT_EQ(Files(), before);
}

}  // namespace
