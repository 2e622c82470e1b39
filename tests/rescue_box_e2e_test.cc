// trakkel-rescue end to end: a batch folder is a box a later run comes
// back to. Image files stand in for the drive; a drive file cut short is a
// disk read in part. A table of boxes (a new folder, a folder with the work
// file of a killed run, a disk already in the folder, --again with a skip
// and a q), each run compared whole: standard output, standard error, the
// exit status and every file in the folder; then a wrong disk at an
// --again prompt, the disks swapped between prompts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/disk_swap.h"
#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/small_disks.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::CylinderLines;
using testing_support::Expected;
using testing_support::ExpectFiles;
using testing_support::InHostFolder;
using testing_support::InteractiveProgram;
using testing_support::kAllRead;
using testing_support::PatternDisk;
using testing_support::Picture;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WholeRead;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

constexpr std::size_t kSideBytes = 9216;
constexpr std::size_t kCylinderBytes = 2 * kSideBytes;

// Creation dates (seconds since 1904) written into the volumes, so that
// the messages that tell them are the same on every day.
constexpr std::uint32_t k1993_11_20 = 2836641600u;
constexpr std::uint32_t k1994_03_02 = 2845454400u;

// The rest of a disk whose first `cylinders` were read, the request of
// the next one failed (as a drive file of that length leaves it).
std::string RestRead(int cylinders) {
  return CylinderLines(cylinders, cylinders + 1, " .") + CylinderLines(cylinders + 1, 80) +
         "Pass 2: the track sides that failed, sector by sector, one try each\n" +
         CylinderLines(cylinders, cylinders + 1, "+.") +
         Picture(std::string(cylinders, '.') + "+" + std::string(79 - cylinders, '.'),
                 std::string(80, '.')) +
         kAllRead;
}

std::string Prompt(int number) {
  return "Insert disk " + std::to_string(number) + " in drive A: (Return when ready, q to stop)\n";
}
std::string AgainPrompt(const std::string& name, int number, int unread) {
  return "Insert '" + name + "' (disk " + std::to_string(number) + ": " + std::to_string(unread) +
         " sectors unread) in drive A: (Return when ready, s to skip, q to stop)\n";
}

const std::string kIntoBox = "Rescuing drive A: into box named after its volume\n";
const std::string kTableHead =
    "disk  image             volume        files  unread  damaged files  status\n";
const std::string kCsvHead = "disk,image,volume,files,unread_sectors,damaged_files,status\n";

// The block lines of a map.
std::string Blocks(const std::string& map) {
  const std::string heading = "\n#      pos        size  status\n";
  const std::size_t at = map.find(heading);
  return at == std::string::npos ? "(no block list in)\n" + map : map.substr(at + heading.size());
}
const std::string kWholeMap = "0x00000000  0x00168000  +\n";

// A temporary folder with the drive A: in it, the disks of the box, and
// the earlier runs that filled the box.
class Box {
 public:
  Box() {
    letters_ = HfsDisk("Letters 1994", 1, k1993_11_20);
    games_ = HfsDisk("Games", 2, k1994_03_02);
    plain_ = PatternDisk(5);
  }

  RunOptions Options(const std::string& input = "") const {
    RunOptions options;
    options.cwd = dir_.path();
    options.input = input;
    options.env["HOME"] = dir_.path();
    options.env["TRAKKEL_DRIVE_A"] = dir_ / "drive.img";
    options.env["TRAKKEL_DRIVE_B"] = std::nullopt;
    return options;
  }

  RunResult Rescue(const std::vector<std::string>& args, const std::string& input) const {
    RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, Options(input));
    result.out = WithoutRescueTime(result.out);
    return result;
  }

  // Puts `disk` in drive A: as a new file at its path, as a disk swapped.
  void Insert(const std::string& disk) const {
    testing_support::InsertDisk(dir_ / "drive.img", disk);
  }

  // One batch into box/ of `disk`, as much of it as the drive gives, with
  // `options` before the others.
  void Batch(const std::string& disk, std::vector<std::string> options = {}) const {
    Insert(disk);
    options.insert(options.end(), {"--batch=box", "A:"});
    const RunResult result = Rescue(options, "\nq\n");
    ASSERT_TRUE(result.exit_code == 0 || result.exit_code == 1) << Transcript(result);
  }

  // What a run without IMAGE killed after reading `disk` (as much of it as
  // the drive gives) leaves in `folder`: its work file number `n` and map.
  void KilledRun(const std::string& folder, int n, const std::string& disk) const {
    Insert(disk);
    std::filesystem::create_directories(dir_ / "scratch");
    const RunResult result = Rescue({"-n", "A:", "scratch/part.img"}, "");
    ASSERT_EQ(result.exit_code, 1) << Transcript(result);
    std::filesystem::create_directories(dir_ / folder);
    const std::string work = folder + "/.trakkel-rescue-work00" + std::to_string(n) + ".img";
    std::filesystem::rename(dir_ / "scratch/part.img", dir_ / work);
    std::filesystem::rename(dir_ / "scratch/part.img.map", dir_ / (work + ".map"));
    std::filesystem::remove_all(dir_ / "scratch");
  }

  // What trakkel-files extract gives for `image` in the box, the folder
  // named after the volume as --extract names it for an image of that name.
  Expected FilesOf(const std::string& image) const {
    TempDir reference;
    const RunResult files = RunProgram(ProgramPath("trakkel-files"),
                                       {"extract", "-C", reference.path(), dir_ / image}, {});
    EXPECT_EQ(files.exit_code, 0) << Transcript(files);
    Expected expected;
    for (const auto& [path, content] : Snapshot(reference.path()))
      expected["box/" + path] = content;
    return expected;
  }

  const std::string& letters() const { return letters_; }
  const std::string& games() const { return games_; }
  const std::string& plain() const { return plain_; }
  const TempDir& dir() const { return dir_; }
  std::string File(const std::string& name) const { return ReadFile(dir_ / name); }

 private:
  // A 1.44 MB HFS diskette named `name` with `files` small files, created
  // at `created`.
  std::string HfsDisk(const std::string& name, int files, std::uint32_t created) {
    std::string disk = testing_support::SmallHfsDisk(name, files, name);
    if (disk.empty()) return disk;
    // The date in the master directory block and in its copy.
    for (const std::size_t mdb : {std::size_t{1024}, disk.size() - 1024}) {
      for (int i = 0; i < 4; ++i) disk[mdb + 2 + i] = static_cast<char>(created >> (24 - 8 * i));
    }
    return disk;
  }

  TempDir dir_;
  std::string letters_, games_, plain_;
};

std::string Cut(const std::string& disk, int cylinders) {
  return disk.substr(0, cylinders * kCylinderBytes);
}

struct BoxRow {
  std::string name;
  std::function<void(const Box&)> make;  // the box as earlier runs left it, the drive
  std::vector<std::string> args;
  std::string input;
  int exit_code;
  std::string out;
  std::string err;
  // The files of the folder the run writes (exact bytes, or nullopt where
  // the row's own checks look): every other file stays as it was.
  std::function<Expected(const Box&)> files;
  std::vector<std::string> gone = {};
  // Maps whose blocks are checked, and summary.csv (when in the row).
  std::vector<std::pair<std::string, std::string>> blocks = {};
  std::optional<std::string> summary = std::nullopt;
};

void PrintTo(const BoxRow& row, std::ostream* os) { *os << row.name; }

class RescueBox : public ::testing::TestWithParam<BoxRow> {};

TEST_P(RescueBox, EveryOutputAndEveryFileOfTheFolder) {
  const BoxRow& row = GetParam();
  const Box box;
  row.make(box);
  if (HasFatalFailure()) return;
  const auto before = Snapshot(box.dir().path());
  const RunResult result = box.Rescue(row.args, row.input);
  EXPECT_EQ(result.exit_code, row.exit_code) << Transcript(result);
  EXPECT_EQ(result.out, InHostFolder(row.out));
  EXPECT_EQ(result.err, InHostFolder(row.err));
  ExpectFiles(before, Snapshot(box.dir().path()), row.files(box),
              {row.gone.begin(), row.gone.end()});
  for (const auto& [map, blocks] : row.blocks) EXPECT_EQ(Blocks(box.File(map)), blocks) << map;
  if (row.summary) {
    EXPECT_EQ(box.File("box/summary.csv"), InHostFolder(*row.summary));
  }
}

// Two earlier batches: 'Letters 1994' read as far as cylinder 50, 'Games'
// whole.
void LettersInPartAndGames(const Box& box) {
  box.Batch(Cut(box.letters(), 50));
  box.Batch(box.games());
}
const std::string kTwoRowsCsv = kCsvHead +
                                "1,Letters 1994.img,Letters 1994,1,1080,0,\n"
                                "2,Games.img,Games,2,0,0,\n";

std::vector<BoxRow> Rows() {
  return {
      {.name = "ANewFolder",
       .make = [](const Box& box) { box.Insert(box.letters()); },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 0,
       .out =
           Prompt(1) + kIntoBox + WholeRead() +
           "Volume \"Letters 1994\": image box/Letters 1994.img, map box/Letters 1994.img.map\n" +
           Prompt(2) + "\n1 disk read into box (summary.csv):\n" + kTableHead +
           "   1  Letters 1994.img  Letters 1994      1       0              0\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/", ""},
                             {"box/Letters 1994.img", box.letters()},
                             {"box/Letters 1994.img.map", std::nullopt},
                             {"box/Letters 1994.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Letters 1994.img,Letters 1994,1,0,0,\n"},

      // A disk no PC drive reads, and a 720K disk: a row with its status,
      // no image; the next disk has the next number.
      {.name = "DisksThatAreNo144MbDisks",
       .make =
           [](const Box& box) {
             box.Insert("");
             box.Batch("");
             box.Insert(Cut(box.letters(), 40));
           },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 1,
       .out = Prompt(2) + kIntoBox + Picture(std::string(80, ' '), std::string(80, ' ')) +
              "\nRead 0 of 1,474,560 bytes; 2880 sectors unread:\n"
              "  sector 0 (c00 h0 s01) to sector 2879 (c79 h1 s18) (2880 sectors): not tried\n"
              "Time: T\n" +
              Prompt(3) + "\n2 disks read into box (summary.csv):\n" +
              "disk  image  volume  files  unread  damaged files  status\n"
              "   1  -      -           -    2880              -  not 1.44 MB\n"
              "   2  -      -           -    2880              -  720K\n",
       .err = "trakkel-rescue: The disk in drive A: is a 720K disk: trakkel-rescue reads 1.44 MB "
              "disks\n",
       .files =
           [](const Box&) {
             return Expected{{"box/summary.csv", std::nullopt}};
           },
       .summary = kCsvHead + "1,,,,2880,,not 1.44 MB\n2,,,,2880,,720K\n"},

      // A batch killed in the middle of a disk left its work file; the
      // same disk goes on from it. Another disk's work file is named.
      {.name = "AFolderWithAPartialDisk",
       .make =
           [](const Box& box) {
             box.KilledRun("box", 1, Cut(box.letters(), 50));
             box.KilledRun("box", 2, Cut(box.games(), 30));
             box.KilledRun("box", 3, "");  // killed before it read
             box.Insert(box.letters());
           },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 0,
       .out =
           Prompt(1) + kIntoBox +
           "Going on from box/.trakkel-rescue-work001.img, left by a run that was killed: "
           "921,600 bytes read, 1080 sectors to read\n" +
           RestRead(50) +
           "Volume \"Letters 1994\": image box/Letters 1994.img, map box/Letters 1994.img.map\n" +
           Prompt(2) + "\n1 disk read into box (summary.csv):\n" + kTableHead +
           "   1  Letters 1994.img  Letters 1994      1       0              0\n",
       .err =
           "trakkel-rescue: box/.trakkel-rescue-work002.img and its map are the work of another "
           "run without IMAGE (killed, or still reading another disk): the next run of that "
           "disk without IMAGE here goes on from them\n"
           "trakkel-rescue: box/.trakkel-rescue-work003.img and its map hold nothing read (a run "
           "killed before it read, or one still waiting for its disk): remove them once no run "
           "is at work here\n",
       .files =
           [](const Box& box) {
             return Expected{{"box/Letters 1994.img", box.letters()},
                             {"box/Letters 1994.img.map", std::nullopt},
                             {"box/Letters 1994.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .gone = {"box/.trakkel-rescue-work001.img", "box/.trakkel-rescue-work001.img.map"},
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Letters 1994.img,Letters 1994,1,0,0,\n"},

      // The same without --batch: a run without IMAGE here.
      {.name = "ARunWithoutImageGoesOnFromItsWorkFile",
       .make =
           [](const Box& box) {
             box.KilledRun(".", 1, Cut(box.games(), 30));
             box.KilledRun(".", 2, Cut(box.letters(), 50));
             box.Insert(box.letters());
           },
       .args = {"-n", "A:"},
       .input = "",
       .exit_code = 0,
       .out = "Rescuing drive A: into an image named after its volume\n"
              "Going on from .trakkel-rescue-work002.img, left by a run that was killed: 921,600 "
              "bytes read, 1080 sectors to read\n" +
              RestRead(50) +
              "Volume \"Letters 1994\": image Letters 1994.img, map Letters 1994.img.map\n",
       .err = "trakkel-rescue: .trakkel-rescue-work001.img and its map are the work of another run "
              "without IMAGE (killed, or still reading another disk): the next run of that disk "
              "without IMAGE here goes on from them\n",
       .files =
           [](const Box& box) {
             return Expected{{"Letters 1994.img", box.letters()},
                             {"Letters 1994.img.map", std::nullopt}};
           },
       .gone = {".trakkel-rescue-work002.img", ".trakkel-rescue-work002.img.map"},
       .blocks = {{"Letters 1994.img.map", kWholeMap}}},

      // A disk of the box comes again: it is read on into its own image,
      // its row updated in place, the other row kept.
      {.name = "ARepeatedDiskIsResumedIntoItsImage",
       .make =
           [](const Box& box) {
             LettersInPartAndGames(box);
             box.Insert(box.letters());
           },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 0,
       .out = Prompt(3) +
              "Resuming box/Letters 1994.img from its map box/Letters 1994.img.map: 921,600 bytes "
              "read, 1080 sectors to read\n" +
              RestRead(50) + Prompt(3) + "\n2 disks read into box (summary.csv):\n" + kTableHead +
              "   1  Letters 1994.img  Letters 1994      1       0              0\n"
              "   2  Games.img         Games             2       0              0\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/Letters 1994.img", box.letters()},
                             {"box/Letters 1994.img.map", std::nullopt},
                             {"box/Letters 1994.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Letters 1994.img,Letters 1994,1,0,0,\n"
                             "2,Games.img,Games,2,0,0,\n"},

      // A disk whose image is whole is said so, and nothing is written.
      {.name = "ADiskReadWholeBeforeIsNotWrittenAgain",
       .make =
           [](const Box& box) {
             LettersInPartAndGames(box);
             box.Insert(box.games());
           },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 0,
       .out = Prompt(3) +
              "This disk was read already, as Games.img: not written again. Disk 3 is still to "
              "come.\n" +
              Prompt(3) + "\n2 disks read into box (summary.csv):\n" + kTableHead +
              "   1  Letters 1994.img  Letters 1994      1    1080              0\n"
              "   2  Games.img         Games             2       0              0\n",
       .err = "",
       .files =
           [](const Box&) {
             return Expected{{"box/summary.csv", kTwoRowsCsv}};
           }},

      // A new disk is appended to the rows there. The batch read every
      // disk it read whole.
      {.name = "ANewDiskIsAppendedToTheRows",
       .make =
           [](const Box& box) {
             LettersInPartAndGames(box);
             box.Insert(box.plain());
           },
       .args = {"--batch=box", "A:"},
       .input = "\nq\n",
       .exit_code = 0,
       .out = Prompt(3) + kIntoBox + WholeRead() +
              "No HFS volume: image box/DISK001.img, map box/DISK001.img.map\n" + Prompt(4) +
              "\n3 disks read into box (summary.csv):\n" + kTableHead +
              "   1  Letters 1994.img  Letters 1994      1    1080              0\n"
              "   2  Games.img         Games             2       0              0\n"
              "   3  DISK001.img       -                 -       0              -\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/DISK001.img", box.plain()},
                             {"box/DISK001.img.map", std::nullopt},
                             {"box/DISK001.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/DISK001.img.map", kWholeMap}},
       .summary = kTwoRowsCsv + "3,DISK001.img,,,0,,\n"},

      // --again: the damaged disks by name and number; s skips the first,
      // the second is read on, q stops at the third.
      {.name = "AgainWithASkipAndAQ",
       .make =
           [](const Box& box) {
             box.Batch(Cut(box.letters(), 50));
             box.Batch(Cut(box.games(), 60));
             box.Batch(Cut(box.plain(), 55));
             box.Insert(box.games());
           },
       .args = {"--batch=box", "--again", "A:"},
       .input = "s\n\nq\n",
       .exit_code = 1,
       .out = AgainPrompt("Letters 1994", 1, 1080) + "Disk 1 skipped.\n" +
              AgainPrompt("Games", 2, 720) +
              "Resuming box/Games.img from its map box/Games.img.map: 1,105,920 bytes read, 720 "
              "sectors to read\n" +
              RestRead(60) + AgainPrompt("DISK001", 3, 900) +
              "\n3 disks read into box (summary.csv):\n" + kTableHead +
              "   1  Letters 1994.img  Letters 1994      1    1080              0\n"
              "   2  Games.img         Games             2       0              0\n"
              "   3  DISK001.img       -                 -     900              -\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/Games.img", box.games()},
                             {"box/Games.img.map", std::nullopt},
                             {"box/Games.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/Games.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Letters 1994.img,Letters 1994,1,1080,0,\n"
                             "2,Games.img,Games,2,0,0,\n"
                             "3,DISK001.img,,,900,,\n"},

      // Without a prompt, the disk in the drive is taken for the first
      // damaged disk at once.
      {.name = "AgainWithoutPrompt",
       .make =
           [](const Box& box) {
             box.Batch(box.games());
             box.Batch(Cut(box.letters(), 50));
             box.Insert(box.letters());
           },
       .args = {"-n", "--batch=box", "--again", "A:"},
       .input = "",
       .exit_code = 0,
       .out = "Resuming box/Letters 1994.img from its map box/Letters 1994.img.map: 921,600 bytes "
              "read, 1080 sectors to read\n" +
              RestRead(50) + "\n2 disks read into box (summary.csv):\n" + kTableHead +
              "   1  Games.img         Games             2       0              0\n"
              "   2  Letters 1994.img  Letters 1994      1       0              0\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/Letters 1994.img", box.letters()},
                             {"box/Letters 1994.img.map", std::nullopt},
                             {"box/Letters 1994.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Games.img,Games,2,0,0,\n"
                             "2,Letters 1994.img,Letters 1994,1,0,0,\n"},

      // A damaged image summary.csv has no row for (the file lost) is
      // asked for all the same, and gets its row.
      {.name = "AgainFindsADamagedImageWithoutItsRow",
       .make =
           [](const Box& box) {
             box.Batch(Cut(box.letters(), 50));
             std::filesystem::remove(box.dir() / "box/summary.csv");
             box.Insert(box.letters());
           },
       .args = {"--batch=box", "--again", "A:"},
       .input = "\n",
       .exit_code = 0,
       .out = AgainPrompt("Letters 1994", 1, 1080) +
              "Resuming box/Letters 1994.img from its map box/Letters 1994.img.map: 921,600 bytes "
              "read, 1080 sectors to read\n" +
              RestRead(50) + "\n1 disk read into box (summary.csv):\n" + kTableHead +
              "   1  Letters 1994.img  Letters 1994      1       0              0\n",
       .err = "",
       .files =
           [](const Box& box) {
             return Expected{{"box/Letters 1994.img", box.letters()},
                             {"box/Letters 1994.img.map", std::nullopt},
                             {"box/Letters 1994.report.txt", std::nullopt},
                             {"box/summary.csv", std::nullopt}};
           },
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = kCsvHead + "1,Letters 1994.img,Letters 1994,1,0,0,\n"},

      // A box read with --extract, repaired by --again without it: the
      // files folder its map records is made anew from the image read
      // whole, and its row still says where.
      {.name = "AgainRepairsABoxReadWithExtract",
       .make =
           [](const Box& box) {
             box.Batch(Cut(box.letters(), 1), {"--extract"});
             box.Insert(box.letters());
           },
       .args = {"--batch=box", "--again", "A:"},
       .input = "\n",
       .exit_code = 0,
       .out = AgainPrompt("Letters 1994", 1, 2844) +
              "Resuming box/Letters 1994.img from its map box/Letters 1994.img.map: 18,432 bytes "
              "read, 2844 sectors to read\n" +
              RestRead(1) +
              "Extracted 1 file (23 bytes) of 'Letters 1994' into box/Letters 1994: 1 intact, 0 "
              "damaged\n"
              "\n1 disk read into box (summary.csv):\n"
              "disk  image             volume        files  unread  damaged files  status          "
              "files in\n"
              "   1  Letters 1994.img  Letters 1994      1       0              0          box/"
              "Letters 1994\n",
       .err = "",
       .files =
           [](const Box& box) {
             Expected expected = box.FilesOf("box/Letters 1994.img");
             expected.merge(Expected{{"box/Letters 1994.img", box.letters()},
                                     {"box/Letters 1994.img.map", std::nullopt},
                                     {"box/Letters 1994.report.txt", std::nullopt},
                                     {"box/summary.csv", std::nullopt}});
             return expected;
           },
       .blocks = {{"box/Letters 1994.img.map", kWholeMap}},
       .summary = "disk,image,volume,files,unread_sectors,damaged_files,status,files_in\n"
                  "1,Letters 1994.img,Letters 1994,1,0,0,,box/Letters 1994\n"},

      {.name = "AgainOnABoxWithNoDamagedDisk",
       .make = [](const Box& box) { box.Batch(box.games()); },
       .args = {"--batch=box", "--again", "A:"},
       .input = "",
       .exit_code = 0,
       .out = "No disk of box (summary.csv) has unread sectors: nothing to read again.\n"
              "\n1 disk read into box (summary.csv):\n"
              "disk  image      volume  files  unread  damaged files  status\n"
              "   1  Games.img  Games       2       0              0\n",
       .err = "",
       .files = [](const Box&) { return Expected{}; }},

      // --again goes back to a box: a name with a slip in it makes no
      // empty box and is no success.
      {.name = "AgainOnAFolderThatIsNotThere",
       .make = [](const Box& box) { box.Batch(box.games()); },
       .args = {"--batch=bxo", "--again", "A:"},
       .input = "",
       .exit_code = 1,
       .out = "",
       .err = "trakkel-rescue: can't open bxo: No such file or directory\n",
       .files = [](const Box&) { return Expected{}; }},

      // summary.csv that no batch wrote is not written over.
      {.name = "ASummaryNoBatchWroteIsRefused",
       .make =
           [](const Box& box) {
             std::filesystem::create_directories(box.dir() / "box");
             WriteFile(box.dir() / "box/summary.csv", "name,phone\nJo,555\n");
             box.Insert(box.games());
           },
       .args = {"--batch=box", "A:"},
       .input = "\n",
       .exit_code = 1,
       .out = "",
       .err = "trakkel-rescue: box/summary.csv is no batch's summary (line 1): refusing to write "
              "over it (move it away, or name another DIR)\n",
       .files = [](const Box&) { return Expected{}; }},
  };
}

INSTANTIATE_TEST_SUITE_P(Boxes, RescueBox, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<BoxRow>& info) {
                           return info.param.name;
                         });

// At an --again prompt, another disk is said so and the same disk asked
// for again; the right one is then read on into its image.
TEST(RescueBoxAgain, AWrongDiskAtThePromptIsToldAndTheDiskAskedForAgain) {
  const Box box;
  box.Batch(Cut(box.letters(), 50));
  box.Insert(box.games());
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--batch=box", "--again", "A:"},
                             box.Options());
  const std::string prompt = AgainPrompt("Letters 1994", 1, 1080);
  ASSERT_TRUE(program.WaitFor(prompt));
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(prompt));
  box.Insert(box.letters());
  ASSERT_TRUE(program.Send("\n"));
  RunResult result = program.Finish();
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(
      result.err,
      InHostFolder(
          "trakkel-rescue: The disk in drive A: is not the disk of box/Letters 1994.img: sector 2 "
          "(c00 h0 s03) differs (volume 'Games' of 1994-03-02 in the drive, 'Letters 1994' of "
          "1993-11-20 in box/Letters 1994.img)\n"));
  EXPECT_EQ(WithoutRescueTime(result.out),
            prompt + prompt +
                InHostFolder("Resuming box/Letters 1994.img from its map box/Letters "
                             "1994.img.map: 921,600 bytes read, 1080 sectors to read\n") +
                RestRead(50) + "\n1 disk read into box (summary.csv):\n" + kTableHead +
                "   1  Letters 1994.img  Letters 1994      1       0              0\n");
  EXPECT_TRUE(box.File("box/Letters 1994.img") == box.letters());
  EXPECT_EQ(Blocks(box.File("box/Letters 1994.img.map")), kWholeMap);
  EXPECT_EQ(box.File("box/summary.csv"), kCsvHead + "1,Letters 1994.img,Letters 1994,1,0,0,\n");
}

}  // namespace
