// trakkel-rescue end to end: images named after their volume, the DiskCopy
// and MacBinary forms checked with independent readers (file, hfsutils,
// macutils, The Unarchiver), and a box of virtual diskettes read with
// --batch, the disk behind the drive's path swapped between prompts.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/disk_swap.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/small_disks.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::FileExists;
using testing_support::FileSize;
using testing_support::FindTool;
using testing_support::InHostFolder;
using testing_support::InteractiveProgram;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WholeRead;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

// The maps below show this size as 0x00168000. It is 80 cylinders of 18432 bytes, which is why the
// tests cut a disk short with multiples of 18432.
constexpr std::size_t kDisk = 1474560;

// Compared byte for byte with the program's output, final newline included. The number is that of
// the next disk wanted, so it stays the same after a disk that was already read.
std::string Prompt(int number) {
  return "Insert disk " + std::to_string(number) + " in drive A: (Return when ready, q to stop)\n";
}

// Printed at the start of each disk's read in a batch, before the volume's name is reported, so
// one constant serves for every disk put into `box`.
const std::string kIntoBox = "Rescuing drive A: into box named after its volume\n";

// The DiskCopy 4.2 data checksum, computed here on its own: each big-endian
// word added, the sum rotated right by one.
std::uint32_t Checksum(const std::string& data) {
  // Unsigned, so a sum past 32 bits wraps around instead of being undefined.
  std::uint32_t sum = 0;
  // Takes two bytes at a time. Empty data gives 0, and a last odd byte would be left out; the
  // images here have an even length.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise be extended
    // with ones and spoil the upper bits of the word.
    sum += static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]) << 8 |
                                      static_cast<unsigned char>(data[i + 1]));
    // The bit that falls off the right end comes back as bit 31. For the words 0001 0001 the sum
    // goes 1, 80000000, 80000001, C0000000, so the order of the words counts, not just their
    // total.
    sum = sum >> 1 | sum << 31;
  }
  return sum;
}

// Reads four bytes with the highest first: 00 00 01 02 gives 258. The caller must make sure that
// at + 4 bytes are there, since the index isn't checked.
std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Bare names of the entries directly in `dir`, folders included. A set makes the comparison
// independent of the order in which the file system lists them. A missing `dir` throws.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The block lines of a map.
std::string Blocks(const std::string& map) {
  // The newline in front ties the match to the start of a line, and the spacing must be exactly
  // that of the map.
  const std::string heading = "\n#      pos        size  status\n";
  const std::size_t at = map.find(heading);
  // Without the heading the whole map is returned under a note, so the failing comparison prints
  // what the map did hold.
  return at == std::string::npos ? "(no block list in)\n" + map : map.substr(at + heading.size());
}

// Googletest builds a new fixture for each test, so each has its own scratch directory, which
// serves as working directory, as HOME and as the place of drive.img, the virtual drive A:.
class RescueBatchTest : public ::testing::Test {
 protected:
  // The defaults suit a run without prompts: nothing on standard input and no drive B:.
  RunOptions Options(const std::string& input = "", const std::string& drive_b = "") const {
    RunOptions options;
    options.cwd = dir_.path();
    options.input = input;
    options.env["HOME"] = dir_.path();
    options.env["TRAKKEL_DRIVE_A"] = dir_ / "drive.img";
    // No drive_b is handed over as nullopt rather than as an empty string, which would be a path
    // of its own.
    options.env["TRAKKEL_DRIVE_B"] =
        drive_b.empty() ? std::nullopt : std::optional<std::string>(drive_b);
    return options;
  }

  // Each call is a separate process, but all share the scratch HOME. That is where hfsutils notes
  // its current volume, so an hmount in one call holds for the hcopy and hls calls after it.
  RunResult Tool(const std::string& name, const std::vector<std::string>& args) {
    return RunTool(name, args, Options(), "hfsutils, macutils, unar and file");
  }

  // The time a rescue took differs from run to run, so it is replaced in standard output before
  // comparing. Output from InteractiveProgram doesn't pass through here; those tests call
  // WithoutRescueTime themselves.
  RunResult Rescue(const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, options);
    result.out = WithoutRescueTime(result.out);
    return result;
  }

  // A 1.44 MB HFS diskette named `name`, with `files` small files on it.
  std::string HfsDisk(const std::string& name, int files) {
    return testing_support::SmallHfsDisk(name, files, name);
  }

  // Puts `disk` in drive A: as a new file at its path, as a disk swapped.
  void Insert(const std::string& disk) { testing_support::InsertDisk(dir_ / "drive.img", disk); }

  std::string File(const std::string& name) { return ReadFile(dir_ / name); }

  TempDir dir_;
};

// ---------------------------------------------------------------------------
// One disk, its image named after its volume.

TEST_F(RescueBatchTest, WithoutImageTheImageIsNamedAfterItsVolumeNeverOverAnotherFile) {
  const std::string games = HfsDisk("Games", 2);
  Insert(games);
  // A name counts as taken when either its image or its map exists. Games.img rules out the first
  // name and a lone Games-2.img.map the second, so the rescue has to land on Games-3.
  WriteFile(dir_ / "Games.img", "someone's file");
  WriteFile(dir_ / "Games-2.img.map", "someone's map");
  const RunResult named = Rescue({"-n", "A:"}, Options());
  EXPECT_EQ(named.exit_code, 0) << Transcript(named);
  EXPECT_EQ(named.out, "Rescuing drive A: into an image named after its volume\n" + WholeRead() +
                           "Volume \"Games\": image Games-3.img, map Games-3.img.map\n");
  EXPECT_EQ(named.err, "");
  EXPECT_TRUE(File("Games-3.img") == games);
  // One block marked + from 0 over 0x168000 = 1474560 bytes: every byte was read.
  EXPECT_EQ(Blocks(File("Games-3.img.map")), "0x00000000  0x00168000  +\n");
  EXPECT_EQ(File("Games.img"), "someone's file");
  EXPECT_EQ(File("Games-2.img.map"), "someone's map");
  EXPECT_FALSE(FileExists(dir_ / "Games-2.img"));

  // A disk without a volume, and a volume name no file name can hold.
  Insert(PatternDisk(7));
  const RunResult plain = Rescue({"-n", "A:"}, Options());
  EXPECT_EQ(plain.exit_code, 0) << Transcript(plain);
  EXPECT_NE(plain.out.find("No HFS volume: image DISK001.img, map DISK001.img.map\n"),
            std::string::npos)
      << plain.out;
  // Both characters are replaced in the file name: the slash would point into a folder, and the
  // leading dot would make a hidden file. The message still gives the volume's name unchanged.
  Insert(HfsDisk(".Old/New", 0));
  const RunResult odd = Rescue({"-n", "A:"}, Options());
  EXPECT_NE(odd.out.find("Volume \".Old/New\": image _Old_New.img, map _Old_New.img.map\n"),
            std::string::npos)
      << odd.out;
  // No work file is left, and a run that read nothing leaves nothing.
  std::filesystem::remove(dir_ / "drive.img");
  // Listed after drive.img is removed, so the only difference the next run could make is a file it
  // leaves behind.
  const std::set<std::string> before = FilesIn(dir_.path());
  const RunResult none = Rescue({"-n", "A:"}, Options());
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(FilesIn(dir_.path()), before);
  // `before` holds what the three earlier runs left, and the line above showed that the failed run
  // added nothing, so this covers all four.
  for (const std::string& name : before) EXPECT_FALSE(name.starts_with(".trakkel")) << name;
}

// ---------------------------------------------------------------------------
// The forms, read by tools that are not ours.

TEST_F(RescueBatchTest, TheDiskCopyFormIsWhatFileAndAnIndependentChecksumSay) {
  const std::string games = HfsDisk("Games", 1);
  Insert(games);
  const RunResult result = Rescue({"-n", "-f", "dc42", "A:", "games.img"}, Options());
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  const std::string dc42 = File("games.dc42");
  // The header takes 84 bytes and the sectors follow it unchanged. ASSERT, because the offsets
  // used below need a file of this length.
  ASSERT_EQ(dc42.size(), kDisk + 84);
  // Room for eight hexadecimal digits and the closing zero. %08X keeps leading zeros, as the
  // program's message does.
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", Checksum(games));
  EXPECT_EQ(result.out, "Rescuing drive A: into games.img, map games.img.map\n" + WholeRead() +
                            "Wrote games.dc42, the DiskCopy 4.2 image (data checksum " + sum +
                            ")\n");
  // The data checksum stands at byte 72 of the header, high byte first.
  EXPECT_EQ(Be32(dc42, 72), Checksum(games));
  // The disk name is stored with its length in front: 5, then Games.
  EXPECT_EQ(dc42.substr(0, 6), std::string("\x05Games", 6));
  EXPECT_EQ(dc42.substr(80, 2), "\x03\x02");
  EXPECT_TRUE(dc42.substr(84) == games);
  EXPECT_TRUE(File("games.img") == games);
  // With -b the tool leaves out the file's path, so the line doesn't depend on the scratch
  // directory.
  const RunResult file = Tool("file", {"-b", dir_ / "games.dc42"});
  EXPECT_EQ(file.out,
            "Apple DiskCopy 4.2 image Games, 1474560 bytes, MFM CAV dshd (1440k), 0x2 format\n");

  // An all-zero disk, no volume: checksum 0, the image's name as disk name.
  Insert(std::string(kDisk, '\0'));
  // Also covers the long spelling of -f. Adding zero words and rotating zero leaves zero, so the
  // expected checksum is known without computing it.
  const RunResult zero = Rescue({"-n", "--format=dc42", "A:"}, Options());
  EXPECT_EQ(zero.exit_code, 0) << Transcript(zero);
  EXPECT_NE(zero.out.find("No HFS volume: image DISK001.img, map DISK001.img.map\n"
                          "Wrote DISK001.dc42, the DiskCopy 4.2 image (data checksum 00000000)\n"),
            std::string::npos)
      << zero.out;
  const std::string zero_dc42 = File("DISK001.dc42");
  EXPECT_EQ(Be32(zero_dc42, 72), 0u);
  // The literal is split because D is a hexadecimal digit: written in one piece, \x07D would be
  // read as a single escape.
  EXPECT_EQ(zero_dc42.substr(0, 8), std::string("\x07"
                                                "DISK001",
                                                8));

  // A new rescue whose DiskCopy file stands there already is refused.
  WriteFile(dir_ / "mine.dc42", "mine");
  // Only the DiskCopy file is in the way here, not the image. The refusal has to come before any
  // output is created, which the missing mine.img shows afterwards.
  const RunResult refused = Rescue({"-n", "-f", "dc42", "A:", "mine.img"}, Options());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "trakkel-rescue: mine.dc42 exists, and mine.img is a new rescue: refusing to write "
            "over it (remove it, or name another IMAGE)\n");
  EXPECT_EQ(File("mine.dc42"), "mine");
  EXPECT_FALSE(FileExists(dir_ / "mine.img"));
}

TEST_F(RescueBatchTest, UnreadSectorsAreInTheChecksumAndAResumeRewritesTheForm) {
  const std::string games = HfsDisk("Games", 1);
  // Half the disk: 737280 of 1474560 bytes. The other 737280 bytes are 1440 sectors of 512 bytes,
  // the count expected in the message below.
  Insert(games.substr(0, 40 * 18432));  // a drive that ends at cylinder 40 (720K: --force)
  const RunResult first = Rescue({"--force", "-n", "-f", "dc42", "A:"}, Options());
  EXPECT_EQ(first.exit_code, 1);
  // The checksum is taken from the image as written, not from `games`: the unread sectors hold
  // markers, so the two differ.
  const std::string image = File("Games.img");
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", Checksum(image));
  EXPECT_NE(first.out.find("Volume \"Games\": image Games.img, map Games.img.map\n"
                           "Wrote Games.dc42, the DiskCopy 4.2 image (data checksum " +
                           std::string(sum) +
                           ")\n"
                           "Its checksum is that of the image as read: 1440 unread sectors hold "
                           "their markers, listed in the map Games.img.map\n"),
            std::string::npos)
      << first.out;
  // The run was started without an image name, so the advice has to fill in the one that was
  // chosen, and repeat -f.
  EXPECT_NE(first.err.find("To go on: trakkel-rescue -f dc42 -n A: Games.img\n"), std::string::npos)
      << first.err;
  EXPECT_TRUE(File("Games.dc42").substr(84) == image);
  EXPECT_EQ(Be32(File("Games.dc42"), 72), Checksum(image));

  // The rest from drive B:: the DiskCopy file is made again, from the whole
  // disk, also by a run that does not repeat -f (the map records the file).
  WriteFile(dir_ / "b.img", games);
  // Kept from the first run because each resume changes these files; the loop puts them back, so
  // both commands start from the same half-read state.
  const std::string before = File("Games.img.map"), form = File("Games.dc42");
  const auto form_time = std::filesystem::last_write_time(dir_ / "Games.dc42");
  for (const std::vector<std::string>& resume :
       {std::vector<std::string>{"-n", "-f", "dc42", "B:", "Games.img"},
        {"-n", "B:", "Games.img"}}) {
    // The count of arguments tells the two runs apart in a failure: 5 with -f, 3 without.
    SCOPED_TRACE(resume.size());
    WriteFile(dir_ / "Games.img", image);
    WriteFile(dir_ / "Games.img.map", before);
    // The file the map records, as the first run left it.
    WriteFile(dir_ / "Games.dc42", form);
    // Writing the file has just given it a new modification time. Content and time together make
    // it the file the first run left.
    std::filesystem::last_write_time(dir_ / "Games.dc42", form_time);
    // Drive A: still holds the short disk; only B: has the missing cylinders.
    const RunResult rest = Rescue(resume, Options("", dir_ / "b.img"));
    EXPECT_EQ(rest.exit_code, 0) << Transcript(rest);
    EXPECT_NE(rest.out.find("Wrote Games.dc42, the DiskCopy 4.2 image"), std::string::npos)
        << rest.out;
    EXPECT_TRUE(File("Games.dc42").substr(84) == games);
    // Now the checksum of the whole disk, no longer that of the image with markers, so the header
    // was renewed along with the data.
    EXPECT_EQ(Be32(File("Games.dc42"), 72), Checksum(games));
  }
}

TEST_F(RescueBatchTest, TheMacBinaryFormIsReadByHfsutilsMacutilsAndTheUnarchiver) {
  const std::string games = HfsDisk("Games", 1);
  Insert(games);
  // Makes a plain DiskCopy file of the same disk, against which the three unpackers' results are
  // compared. Its own name, ref, leaves Games free for the MacBinary run.
  const RunResult dc42 = Rescue({"-n", "-f", "dc42", "A:", "ref.img"}, Options());
  ASSERT_EQ(dc42.exit_code, 0) << Transcript(dc42);
  const std::string image = File("ref.dc42");
  const RunResult result = Rescue({"-n", "-f", "macbinary", "A:"}, Options());
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_NE(result.out.find("Wrote Games.bin, the DiskCopy 4.2 image in MacBinary II"),
            std::string::npos)
      << result.out;
  // A 128-byte header, then the DiskCopy file of 84 + 1474560 = 1474644 bytes filled up to a
  // multiple of 128, which is 1474688. Together 1474816.
  EXPECT_EQ(FileSize(dir_ / "Games.bin"), 1474816);

  // hfsutils: hcopy -m into a larger volume gives a dImg/dCpy file of the image.
  const std::string volume = dir_ / "big.hfs";
  // The volume must have room for the whole DiskCopy file, which is larger than a 1.44 MB
  // diskette.
  Tool("truncate", {"-s", "4M", volume});
  Tool("hformat", {"-l", "Big", volume});
  Tool("hmount", {volume});
  // With -m hcopy decodes MacBinary, so the file on the volume takes its name, type and creator
  // from the header: Games.image, not Games.bin.
  Tool("hcopy", {"-m", dir_ / "Games.bin", ":"});
  // Listed while the volume is still mounted. The long form shows type and creator, checked below.
  const RunResult listing = Tool("hls", {"-l"});
  // A raw copy brings the data fork out without any conversion, so it can be compared byte for
  // byte.
  Tool("hcopy", {"-r", ":Games.image", dir_ / "hfs-copy"});
  Tool("humount", {});
  EXPECT_NE(listing.out.find("dImg/dCpy"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find(" Games.image\n"), std::string::npos) << listing.out;
  EXPECT_TRUE(File("hfs-copy") == image);

  // macutils: the data fork.
  std::filesystem::create_directory(dir_ / "mu");
  // macunpack writes into its working directory, so it gets a folder of its own; -3 puts the forks
  // into separate files, of which .data is compared.
  RunOptions in_mu = Options();
  in_mu.cwd = dir_ / "mu";
  const RunResult unpacked = RunProgram(FindTool("macunpack"), {"-3", dir_ / "Games.bin"}, in_mu);
  EXPECT_EQ(unpacked.exit_code, 0) << Transcript(unpacked);
  EXPECT_TRUE(File("mu/Games.image.data") == image);

  // The Unarchiver.
  const RunResult lsar = Tool("lsar", {dir_ / "Games.bin"});
  EXPECT_NE(lsar.out.find(": MacBinary\n"), std::string::npos) << lsar.out;
  EXPECT_NE(lsar.out.find("\nGames.image\n"), std::string::npos) << lsar.out;
  // No enclosing folder (-D) and no resource forks (-k skip). -nr matters most: without it unar
  // could go on to unpack the disk image it finds inside.
  Tool("unar", {"-q", "-D", "-nr", "-k", "skip", "-o", dir_ / "un", dir_ / "Games.bin"});
  // Looks for the file first, so a missing one fails the check without being read.
  EXPECT_TRUE(FileExists(dir_ / "un/Games.image") && File("un/Games.image") == image);
}

// ---------------------------------------------------------------------------
// A box of disks.

TEST_F(RescueBatchTest, ABoxOfDisksPromptByPromptWithARepeatedDiskAndQ) {
  // Two disks share a volume name but differ in content, and a third has no volume: a repeated
  // disk has to be told by its content, not by its name.
  const std::string games = HfsDisk("Games", 3);
  const std::string other_games = HfsDisk("Games", 0);
  const std::string plain = PatternDisk(5);
  Insert(games);
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--batch", "box", "A:"}, Options());
  ASSERT_TRUE(program.WaitFor(Prompt(1)));
  ASSERT_TRUE(program.Send("\n"));
  // The next prompt means the last disk is finished. Swapping the disk earlier could change it in
  // the middle of a read.
  ASSERT_TRUE(program.WaitFor(Prompt(2)));
  Insert(other_games);
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(Prompt(3)));
  Insert(plain);
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(Prompt(4)));
  Insert(games);
  ASSERT_TRUE(program.Send("\n"));
  // Prompt(4) was already shown once, so it alone wouldn't prove that the repeated disk had been
  // dealt with. The message is awaited first.
  ASSERT_TRUE(program.WaitFor("not written again.") && program.WaitFor(Prompt(4)));
  ASSERT_TRUE(program.Send("q\n"));
  RunResult result = program.Finish();
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.err, "");
  // The whole dialogue in order. The repeated disk adds neither a number nor a row: three rows
  // after four Returns. DISK001 counts the disks without a volume, which is why the third disk
  // bears it.
  EXPECT_EQ(
      WithoutRescueTime(result.out),
      InHostFolder(Prompt(1) + kIntoBox + WholeRead() +
                   "Volume \"Games\": image box/Games.img, map box/Games.img.map\n" + Prompt(2) +
                   kIntoBox + WholeRead() +
                   "Volume \"Games\": image box/Games-2.img, map box/Games-2.img.map\n" +
                   Prompt(3) + kIntoBox + WholeRead() +
                   "No HFS volume: image box/DISK001.img, map box/DISK001.img.map\n" + Prompt(4) +
                   "This disk was read already, as Games.img: not written again. Disk 4 is still "
                   "to come.\n" +
                   Prompt(4) +
                   "\n3 disks read into box (summary.csv):\n"
                   "disk  image        volume  files  unread  damaged files  status\n"
                   "   1  Games.img    Games       3       0              0\n"
                   "   2  Games-2.img  Games       0       0              0\n"
                   "   3  DISK001.img  -           -       0              -\n"));
  // The complete listing, so it also shows that the repeated disk left no second image and that no
  // work file stayed behind.
  EXPECT_EQ(FilesIn(dir_ / "box"),
            (std::set<std::string>{"Games.img", "Games.img.map", "Games.report.txt", "Games-2.img",
                                   "Games-2.img.map", "Games-2.report.txt", "DISK001.img",
                                   "DISK001.img.map", "DISK001.report.txt", "summary.csv"}));
  EXPECT_TRUE(File("box/Games.img") == games);
  EXPECT_TRUE(File("box/Games-2.img") == other_games);
  EXPECT_TRUE(File("box/DISK001.img") == plain);
  for (const char* map : {"box/Games.img.map", "box/Games-2.img.map", "box/DISK001.img.map"}) {
    EXPECT_EQ(Blocks(File(map)), "0x00000000  0x00168000  +\n") << map;
  }
  // What the terminal table shows as a dash is an empty field here, so a disk without a volume
  // differs from one with 0 files.
  EXPECT_EQ(File("box/summary.csv"),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1,Games.img,Games,3,0,0,\n"
            "2,Games-2.img,Games,0,0,0,\n"
            "3,DISK001.img,,,0,,\n");
  // The report file: its heading (the dates are today's), then what the
  // terminal showed: a disk read whole has no volume report.
  const std::string report = WithoutRescueTime(File("box/Games.report.txt"));
  // rfind with position 0 can only match at the very start. The expected text stops before the
  // creation date, which changes.
  EXPECT_EQ(report.rfind("trakkel-rescue report\nVolume: 'Games', created ", 0), 0u) << report;
  // The drive appears with its full path, the image and map relative to the working directory. The
  // text ends at Run: because a date follows.
  EXPECT_NE(
      report.find("\nDrive:  drive A: (" + (dir_ / "drive.img") +
                  InHostFolder(")\nImage:  box/Games.img\nMap:    box/Games.img.map\nRun:    ")),
      std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("\n\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n"))
      << report;
}

// The image's stem: on Windows, whose file names can't hold '"', that
// becomes '_'; the volume's name is kept as it is.
#ifdef _WIN32
const std::string kTomAndJerry = "Tom, _Jerry_";
// The comma alone calls for the quotes around the field; there are no inner ones left to double.
const std::string kTomAndJerryCsv = "\"Tom, _Jerry_.img\"";
#else
const std::string kTomAndJerry = "Tom, \"Jerry\"";
// In CSV a field with a comma or a quote is put in quotes and each quote within it is doubled.
const std::string kTomAndJerryCsv = "\"Tom, \"\"Jerry\"\".img\"";
#endif

TEST_F(RescueBatchTest, TheEndOfInputEndsTheBatchAndNamesAreQuotedInTheCsv) {
  Insert(HfsDisk("Tom, \"Jerry\"", 1));
  // One Return and then nothing: the first disk is read, and the end of input at Prompt(2) ends
  // the batch just as q would, with exit status 0.
  const RunResult result = Rescue({"--batch=box", "-f", "dc42", "A:"}, Options("\n"));
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(
      result.out,
      InHostFolder(Prompt(1) + kIntoBox + WholeRead() + "Volume \"Tom, \"Jerry\"\": image box/" +
                   kTomAndJerry + ".img, map box/" + kTomAndJerry +
                   ".img.map\n"
                   "Wrote box/" +
                   kTomAndJerry + ".dc42, the DiskCopy 4.2 image (data checksum " +
                   [&] {
                     // The disk was read whole, so the checksum of drive.img is also that of the
                     // image in the box.
                     char sum[16];
                     std::snprintf(sum, sizeof sum, "%08X", Checksum(File("drive.img")));
                     return std::string(sum);
                   }() +
                   ")\n" + Prompt(2) +
                   "\n1 disk read into box (summary.csv):\n"
                   "disk  image             volume        files  unread  damaged files  "
                   "status\n"
                   "   1  " +
                   kTomAndJerry + ".img  Tom, \"Jerry\"      1       0              0\n"));
  EXPECT_EQ(File("box/summary.csv"),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1," +
                kTomAndJerryCsv + ",\"Tom, \"\"Jerry\"\"\",1,0,0,\n");
  EXPECT_TRUE(File("box/" + kTomAndJerry + ".dc42").substr(84) == File("drive.img"));
}

TEST_F(RescueBatchTest, AnInterruptEndsTheBatchWithTheTableSoFar) {
  Insert(HfsDisk("Games", 1));
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--batch", "box", "A:"}, Options());
  ASSERT_TRUE(program.WaitFor(Prompt(1)));
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(Prompt(2)));
  // Sent at the second prompt, when the first disk is complete and no read is under way.
  ASSERT_TRUE(program.Signal(SIGINT));
  RunResult result = program.Finish();
  // With prompts, q is the regular way to end, so an interrupt counts as failure even though the
  // one disk was read whole. Under -n the same signal can end with 0.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(
      WithoutRescueTime(result.out).find(Prompt(2) + "\n1 disk read into box (summary.csv):\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(File("box/summary.csv"),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1,Games.img,Games,1,0,0,\n");
}

TEST_F(RescueBatchTest, WithoutPromptCtrlCEndsWithFailureWhenADiskHasUnreadSectors) {
  // 50 x 18432 = 921600 bytes are there, so 552960 are missing: the 1080 sectors in the table
  // below.
  Insert(HfsDisk("Short", 0).substr(0, 50 * 18432));  // a drive that ends at cylinder 50
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"-n", "--batch", "box", "A:"},
                             Options());
  ASSERT_TRUE(program.WaitFor("Waiting for disk 2 in drive A: (Ctrl-C to stop)\n"));
  ASSERT_TRUE(program.Signal(SIGINT));
  const RunResult result = program.Finish();
  // Ctrl-C is the regular end of a batch without prompts, so this 1 comes from the unread sectors.
  // The next test ends the same way with whole disks and gets 0.
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_NE(result.out.find("   1  Short.img  Short       0    1080              0\n"),
            std::string::npos)
      << result.out;
}

TEST_F(RescueBatchTest, WithoutPromptTheBatchWaitsForAnotherFileAtTheDrivesPath) {
  const std::string first = HfsDisk("First", 0);
  const std::string second = HfsDisk("Second", 0);
  Insert(first);
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"-n", "--batch", "box", "A:"},
                             Options());
  const std::string waiting = "Waiting for disk 2 in drive A: (Ctrl-C to stop)\n";
  ASSERT_TRUE(program.WaitFor(waiting));
  // The disk taken out: no file at the drive's path is an empty drive,
  // waited on, not a disk that can't be opened.
  std::filesystem::remove(dir_ / "drive.img");
  // Gives the waiting program time to find the path empty. Without the pause the second disk could
  // be in place before it had looked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Insert(second);
  ASSERT_TRUE(program.WaitFor("Waiting for disk 3 in drive A: (Ctrl-C to stop)\n"));
  ASSERT_TRUE(program.Signal(SIGINT));
  RunResult result = program.Finish();
  EXPECT_EQ(result.exit_code, 0);  // Ctrl-C ends it; every disk was read whole
  // Nothing on standard error: the missing file during the wait was not reported as a failure.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(WithoutRescueTime(result.out),
            kIntoBox + WholeRead() +
                "Volume \"First\": image box/First.img, map box/First.img.map\n" + waiting +
                kIntoBox + WholeRead() +
                "Volume \"Second\": image box/Second.img, map box/Second.img.map\n"
                "Waiting for disk 3 in drive A: (Ctrl-C to stop)\n"
                "\n2 disks read into box (summary.csv):\n"
                "disk  image       volume  files  unread  damaged files  status\n"
                "   1  First.img   First       0       0              0\n"
                "   2  Second.img  Second      0       0              0\n");
  EXPECT_TRUE(File("box/Second.img") == second);

  // A drive that isn't there is told as such.
  RunOptions missing = Options();
  // Unlike the disk taken out above, this path is missing from the start, so the run must fail at
  // once instead of waiting for a disk.
  missing.env["TRAKKEL_DRIVE_A"] = dir_ / "no-drive.img";
  const RunResult absent = Rescue({"-n", "--batch", "box3", "A:"}, missing);
  EXPECT_EQ(absent.exit_code, 1);
  EXPECT_EQ(absent.err, "trakkel-rescue: can't open drive A: (" + (dir_ / "no-drive.img") +
                            "): No such file or directory; for a USB drive name its device, "
                            "e.g. /dev/sdb\n");

  // A drive that shows no change of disk (a character device): refused.
  const RunResult refused = Rescue({"-n", "--batch", "box2", "/dev/null"}, Options());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "trakkel-rescue: --batch with --no-prompt needs a drive that shows a change of disk "
            "(/dev/null can't): an image file, the floppy driver's drive or a USB drive\n");
}

// A second batch into a box while one is at work there (in another drive)
// is refused: each writes summary.csv whole from the rows it holds, so the
// first one's rows would be lost.
TEST_F(RescueBatchTest, OneBatchAtATimeInABox) {
  Insert(HfsDisk("Games", 1));
  InteractiveProgram first(ProgramPath("trakkel-rescue"), {"--batch=box", "A:"}, Options());
  ASSERT_TRUE(first.WaitFor(Prompt(1)));
  ASSERT_TRUE(first.Send("\n"));
  // By now the first batch holds the box and has one finished row to lose, which is the state the
  // second one must not disturb.
  ASSERT_TRUE(first.WaitFor(Prompt(2)));
  RunOptions options = Options();
  // Enough input to read one disk and stop. If the second batch were let in, it would run to its
  // end instead of hanging, and the last check uses the same input for a run that has to succeed.
  options.input = "\nq\n";
  const RunResult second = Rescue({"--batch=box", "A:"}, options);
  EXPECT_EQ(second.exit_code, 1) << Transcript(second);
  // Not even a prompt: the refusal comes before a disk is asked for.
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "trakkel-rescue: another batch is at work in box: one batch at a time in a folder "
            "(give each drive a folder of its own)\n");
  ASSERT_TRUE(first.Send("q\n"));
  const RunResult ended = first.Finish();
  EXPECT_EQ(ended.exit_code, 0) << Transcript(ended);
  // The first batch's row is still there after the refused attempt and its own end.
  EXPECT_EQ(File("box/summary.csv"),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1,Games.img,Games,1,0,0,\n");
  // Once it has ended, the box is free for the next batch.
  EXPECT_EQ(Rescue({"--batch=box", "A:"}, options).exit_code, 0);
}

}  // namespace
