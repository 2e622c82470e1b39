// trakkel-rescue --extract end to end, with image files as drives: the
// disk's files after its run in DIR/STEM and DIR/STEM.manifest.csv, byte
// for byte what trakkel-files extract gives for the same image; a later run
// puts a new folder in place of the one it made; a folder or manifest it
// did not make, or one changed since, is refused with the run's other
// outputs kept; a batch tells where each disk's files went.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_identity.h"
#include "tests/support/disk_swap.h"
#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/small_disks.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::Expected;
using testing_support::ExpectFiles;
using testing_support::Files;
using testing_support::InHostFolder;
using testing_support::InteractiveProgram;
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
using testing_support::WholeRead;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

// What a resume prints that reads the rest of a disk whose first
// cylinder was read.
std::string RestRead() {
  std::string text =
      "Resuming d.img from its map d.img.map: 18,432 bytes read, 2844 sectors to read\n"
      "cylinder  1:  .\n";
  char line[32];
  for (int cylinder = 2; cylinder < 80; ++cylinder) {
    std::snprintf(line, sizeof line, "cylinder %2d: ..\n", cylinder);
    text += line;
  }
  text += "Pass 2: the track sides that failed, sector by sector, one try each\ncylinder  1: +.\n";
  text += "\n0         10        20        30        40        50        60        70\n.+" +
          std::string(78, '.') + "\n" + std::string(80, '.') + "\n";
  return text + "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n";
}

const std::string kFirstRun = "Rescuing drive A: into d.img, map d.img.map\n" + WholeRead();
const std::string kLaterRun = "d.img is complete: its map d.img.map lists every byte as read.\n";
const std::string kExtracted =
    "Extracted 2 files (32 bytes) of 'Games' into d: 2 intact, 0 damaged\n";

std::string NotRecorded(const std::string& folder) {
  return "trakkel-rescue: " + folder +
         " exists, and the map d.img.map does not record it as made by this rescue: refusing "
         "to put the files in its place (remove it, or give --extract another DIR)\n";
}

class RescueExtract {
 public:
  RunOptions Options(const std::string& input = "") const {
    RunOptions options;
    options.cwd = dir.path();
    options.input = input;
    options.env["HOME"] = dir.path();
    options.env["TRAKKEL_DRIVE_A"] = dir / "drive.img";
    options.env["TRAKKEL_DRIVE_B"] = std::nullopt;
    return options;
  }

  RunResult Tool(const std::string& name, const std::vector<std::string>& args) const {
    return RunTool(name, args, Options(), "hfsutils");
  }

  RunResult Rescue(const std::vector<std::string>& args) const {
    RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, Options());
    result.out = WithoutRescueTime(result.out);
    return result;
  }

  // A 1.44 MB HFS diskette named `name` with `files` small files on it.
  std::string HfsDisk(const std::string& name, int files) const {
    return testing_support::SmallHfsDisk(name, files, name.substr(0, 5));
  }

  // Puts `disk` in drive A: as a new file at its path, as a disk swapped.
  void Insert(const std::string& disk) { testing_support::InsertDisk(dir / "drive.img", disk); }

  // What trakkel-files extract gives for `image` (in a folder of its own),
  // named as --extract names it: the folder `folder` (relative to the test's
  // directory) and its manifest beside it, whose extracted_to column then
  // begins with that folder's name.
  Expected FilesOf(const std::string& image, const std::string& folder,
                   const std::string& volume) const {
    TempDir reference;
    const RunResult files = RunProgram(ProgramPath("trakkel-files"),
                                       {"extract", "-C", reference.path(), dir / image}, {});
    EXPECT_EQ(files.exit_code, 0) << Transcript(files);
    const std::string name = folder.substr(folder.rfind('/') + 1);
    Expected expected;
    for (const auto& [path, content] : Snapshot(reference.path())) {
      if (path == volume + ".manifest.csv") {
        std::string manifest;
        for (std::size_t at = 0; at < content.size();) {
          std::size_t end = content.find('\n', at);
          std::string line = content.substr(at, end + 1 - at);
          at = end + 1;
          // The second field: "Games" or "Games/...".
          const std::size_t field = line.find(',') + 1;
          if (line.compare(field, volume.size(), volume) == 0)
            line.replace(field, volume.size(), name);
          manifest += line;
        }
        expected[folder + ".manifest.csv"] = manifest;
      } else {
        expected[folder + path.substr(volume.size())] = content;
      }
    }
    return expected;
  }

  TempDir dir;
};

struct ExtractRow {
  std::string name;
  std::function<void(RescueExtract&)> before;  // after the disk is in the drive
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;
  std::string folder;               // where the files must be; "" for nowhere new
  std::set<std::string> gone = {};  // what the run removes
};

void PrintTo(const ExtractRow& row, std::ostream* os) { *os << row.name; }

class RescueExtractRuns : public ::testing::TestWithParam<ExtractRow> {};

TEST_P(RescueExtractRuns, LeaveTheFilesOrTheirRefusalAndEveryOtherOutput) {
  const ExtractRow& row = GetParam();
  RescueExtract test;
  test.Insert(test.HfsDisk("Games", 2));
  if (row.before) row.before(test);
  const Files before = Snapshot(test.dir.path());
  // A folder there before is put aside, not emptied: the new one is
  // another file (another inode; on Windows another file index).
  const auto identity = [&] {
    return row.folder.empty() ? std::nullopt : common::IdentityOfPath(test.dir / row.folder);
  };
  const std::optional<common::FileIdentity> old_folder = identity();
  const RunResult result = test.Rescue(row.args);
  EXPECT_EQ(result.exit_code, row.exit_code) << Transcript(result);
  EXPECT_EQ(result.out, InHostFolder(row.out, "out"));
  EXPECT_EQ(result.err, InHostFolder(row.err, "out"));
  EXPECT_TRUE(ReadFile(test.dir / "d.img") == ReadFile(test.dir / "drive.img"));
  Expected expected = {{"d.img", std::nullopt}, {"d.img.map", std::nullopt}};
  if (!row.folder.empty()) expected.merge(test.FilesOf("d.img", row.folder, "Games"));
  if (const std::size_t slash = row.folder.rfind('/'); slash != std::string::npos) {
    expected[row.folder.substr(0, slash + 1)] = "";
  }
  // Nothing else: no work folder is left behind.
  for (const std::string& name : row.gone) {
    for (const auto& [path, content] : before) {
      if (path.starts_with(name)) expected.erase(path);
    }
  }
  ExpectFiles(before, Snapshot(test.dir.path()), expected, [&] {
    std::set<std::string> gone;
    for (const auto& [path, content] : before) {
      for (const std::string& name : row.gone) {
        if (path.starts_with(name)) gone.insert(path);
      }
    }
    return gone;
  }());
  // The map records the folder made, and only that.
  const std::string map = ReadFile(test.dir / "d.img.map");
  if (const std::optional<common::FileIdentity> folder = identity()) {
    EXPECT_NE(map.find("\n# Files folder: inode " + std::to_string(folder->inode) + ", modified "),
              std::string::npos)
        << map;
    EXPECT_NE(map.find(InHostFolder(row.folder, "out") + "\n#"), std::string::npos) << map;
    if (old_folder) {
      EXPECT_NE(folder->inode, old_folder->inode);
    }
  }
}

// The rescue run once before, with --extract into d.
void RunOnce(RescueExtract& test) {
  const RunResult first = test.Rescue({"-n", "--extract", "A:", "d.img"});
  EXPECT_EQ(first.exit_code, 0) << Transcript(first);
  EXPECT_TRUE(std::filesystem::is_directory(test.dir / "d"));
}

// The rescue run once before on the disk's first cylinder alone, with
// --extract=out (its files damaged), the whole disk in the drive after.
void RunOnPart(RescueExtract& test) {
  const std::string disk = ReadFile(test.dir / "drive.img");
  test.Insert(disk.substr(0, 18432));
  const RunResult first = test.Rescue({"-n", "--extract=out", "A:", "d.img"});
  EXPECT_EQ(first.exit_code, 1) << Transcript(first);
  EXPECT_TRUE(std::filesystem::is_directory(test.dir / "out/d"));
  test.Insert(disk);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RescueExtractRuns,
    ::testing::Values(
        ExtractRow{"FirstRunBesideTheImage",
                   nullptr,
                   {"-n", "--extract", "A:", "d.img"},
                   0,
                   kFirstRun + kExtracted,
                   "",
                   "d"},
        ExtractRow{
            "IntoAFolderOfItsOwnThatIsMadeForIt",
            nullptr,
            {"-n", "--extract=out", "A:", "d.img"},
            0,
            kFirstRun + "Extracted 2 files (32 bytes) of 'Games' into out/d: 2 intact, 0 damaged\n",
            "",
            "out/d"},
        // The second run makes the folder anew and puts it in place of the
        // one the first made: a new inode, which the map then records.
        ExtractRow{"ASecondRunReplacesTheFolderItMade",
                   RunOnce,
                   {"-n", "--extract", "A:", "d.img"},
                   0,
                   kLaterRun + kExtracted,
                   "",
                   "d"},
        ExtractRow{"AFolderItDidNotMakeIsKept",
                   [](RescueExtract& test) {
                     std::filesystem::create_directory(test.dir / "d");
                     WriteFile(test.dir / "d/mine.txt", "my own file");
                   },
                   {"-n", "--extract", "A:", "d.img"},
                   1,
                   kFirstRun,
                   NotRecorded("d"),
                   ""},
        ExtractRow{
            "AManifestItDidNotMakeIsKept",
            [](RescueExtract& test) { WriteFile(test.dir / "d.manifest.csv", "my own table"); },
            {"-n", "--extract", "A:", "d.img"},
            1,
            kFirstRun,
            "trakkel-rescue: d.manifest.csv exists, and the map d.img.map does not "
            "record d as made by this rescue: refusing to write over it (remove it, or "
            "give --extract another DIR)\n",
            ""},
        // A file put into the folder since makes it the user's.
        ExtractRow{"ItsOwnFolderChangedSinceIsKept",
                   [](RescueExtract& test) {
                     RunOnce(test);
                     WriteFile(test.dir / "d/notes.txt", "my notes");
                   },
                   {"-n", "--extract", "A:", "d.img"},
                   1,
                   kLaterRun,
                   NotRecorded("d"),
                   ""},
        // So does a file in it edited in place, which leaves the folder's
        // own time as it was (after a pause, so that the clock's grain
        // can't hide the change).
        ExtractRow{"ItsOwnFolderWithAFileEditedSinceIsKept",
                   [](RescueExtract& test) {
                     RunOnce(test);
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     std::ofstream(test.dir / "d/File 0", std::ios::app) << "my edit\n";
                   },
                   {"-n", "--extract", "A:", "d.img"},
                   1,
                   kLaterRun,
                   NotRecorded("d"),
                   ""},
        // Its folder by another spelling is still its own.
        ExtractRow{
            "ItsOwnFolderByAnotherNameIsReplaced",
            RunOnce,
            {"-n", "--extract=.", "A:", "./d.img"},
            0,
            "./d.img is complete: its map ./d.img.map lists every byte as read.\n" + kExtracted,
            "",
            "d"},
        // A run killed while it extracted left its hidden folder: the
        // next removes it, but not one holding the folder it replaced, nor
        // a copy of the user's under a name of six letters.
        ExtractRow{"WhatAKilledRunLeftIsRemoved",
                   [](RescueExtract& test) {
                     RunOnce(test);
                     std::filesystem::create_directories(test.dir /
                                                         ".d.extracting-a1B2c3/d/Folder");
                     WriteFile(test.dir / ".d.extracting-a1B2c3/d.manifest.csv", "half");
                     std::filesystem::create_directories(test.dir / ".d.extracting-x9Y8z7/.before");
                     std::filesystem::create_directories(test.dir / ".d.backup/d/Folder");
                     WriteFile(test.dir / ".d.backup/d.manifest.csv", "my copy");
                   },
                   {"-n", "--extract", "A:", "d.img"},
                   0,
                   kLaterRun + kExtracted,
                   "",
                   "d",
                   {".d.extracting-a1B2c3/"}},
        // A resume without --extract that reads on makes the folder the
        // map records anew, in the DIR it was given, from the whole image.
        ExtractRow{"AResumeWithoutExtractMakesItsFolderAnew",
                   RunOnPart,
                   {"-n", "A:", "d.img"},
                   0,
                   RestRead() +
                       "Extracted 2 files (32 bytes) of 'Games' into out/d: 2 intact, 0 damaged\n",
                   "",
                   "out/d"},
        // ... by the same code: a folder changed since is kept.
        ExtractRow{"AResumeWithoutExtractKeepsItsFolderChangedSince",
                   [](RescueExtract& test) {
                     RunOnPart(test);
                     WriteFile(test.dir / "out/d/notes.txt", "my notes");
                   },
                   {"-n", "A:", "d.img"},
                   1,
                   RestRead(),
                   NotRecorded("out/d"),
                   ""},
        // A run that reads nothing on leaves the folder as it is.
        ExtractRow{"ACompleteImageWithoutExtractLeavesItsFolder",
                   RunOnce,
                   {"-n", "A:", "d.img"},
                   0,
                   kLaterRun,
                   "",
                   ""},
        // The folder of another run (here in another DIR) is not this one.
        ExtractRow{"ItsFolderElsewhereDoesNotMakeThisOneItsOwn",
                   [](RescueExtract& test) {
                     RunOnce(test);
                     std::filesystem::create_directory(test.dir / "out");
                     std::filesystem::create_directory(test.dir / "out/d");
                   },
                   {"-n", "--extract=out", "A:", "d.img"},
                   1,
                   kLaterRun,
                   NotRecorded("out/d"),
                   ""}),
    [](const ::testing::TestParamInfo<ExtractRow>& info) { return info.param.name; });

// An IMAGE without extension would have its files folder at its own name
// (or a map named so at the map's): refused before anything is read or
// written, not after the run with a message that says to remove the image.
TEST(RescueExtractTest, AFilesFolderNamedLikeTheImageOrMapIsRefusedBeforeTheRun) {
  RescueExtract test;
  test.Insert(test.HfsDisk("Games", 2));
  const std::string advice =
      " itself: refusing (give IMAGE an extension, as in disk.img, or --extract another DIR)\n";
  const RunResult image = test.Rescue({"-n", "--extract", "A:", "d"});
  EXPECT_EQ(image.exit_code, 1) << Transcript(image);
  EXPECT_EQ(image.out, "");
  EXPECT_EQ(image.err, "trakkel-rescue: --extract would put the files at d, the image" + advice);
  const RunResult map = test.Rescue({"-n", "--extract", "-m", "d", "A:", "d.img"});
  EXPECT_EQ(map.exit_code, 1) << Transcript(map);
  EXPECT_EQ(map.err, "trakkel-rescue: --extract would put the files at d, the map" + advice);
  ExpectFiles({}, Snapshot(test.dir.path()), {{"drive.img", std::nullopt}});
}

TEST(RescueExtractTest, ADiskWithoutAMacVolumeIsSaidSoAndTheRunStillSucceeds) {
  RescueExtract test;
  test.Insert(PatternDisk(4));
  const RunResult result = test.Rescue({"-n", "--extract", "A:", "d.img"});
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.out, kFirstRun +
                            "No files extracted: d.img: not a Mac volume (no HFS or MFS "
                            "signature at byte 1024)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(test.dir / "d"));
}

// A drive that ends after 50 cylinders: the run ends with that failure,
// and the files still come out of what was read, the one hit kept with
// the marker in the bytes the end line lists.
TEST(RescueExtractTest, ARunAFailureEndedStillGivesTheFilesTheDamagedOnesListed) {
  RescueExtract test;
  test.Tool("truncate", {"-s", "1474560", test.dir / "big.hfs"});
  test.Tool("hformat", {"-l", "Big", test.dir / "big.hfs"});
  std::string big;
  for (int i = 0; big.size() < 1000000; ++i) big += "line " + std::to_string(i) + "\n";
  big.resize(1000000);
  WriteFile(test.dir / "big.txt", big);
  test.Tool("hcopy", {"-r", test.dir / "big.txt", ":Big"});
  test.Tool("humount", {});
  test.Insert(ReadFile(test.dir / "big.hfs").substr(0, 50 * 18432));
  for (const char* made : {"big.hfs", "big.txt", ".hcwd"}) std::filesystem::remove(test.dir / made);

  const RunResult result = test.Rescue({"-n", "--extract", "A:", "d.img"});
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  EXPECT_EQ(result.err,
            "trakkel-rescue: drive A: has no sector c50 h0 s01: the disk in it is not a whole "
            "1.44 MB disk\nTo go on: trakkel-rescue --extract -n A: d.img\n");
  const std::string lead =
      "Extracted 1 file (1000000 bytes) of 'Big' into d: 0 intact, 1 damaged\n"
      "damaged: d/Big: data fork bytes ";
  const std::size_t at = result.out.find(lead);
  ASSERT_NE(at, std::string::npos) << result.out;
  // The bytes read are the file's; from the first unread one on, the
  // markers of the sectors not read.
  const std::string range = result.out.substr(at + lead.size());
  const long first = std::stol(range);
  EXPECT_EQ(range.substr(range.find('-')), "-999999\n");
  const std::string extracted = ReadFile(test.dir / "d/Big");
  ASSERT_EQ(extracted.size(), big.size());
  EXPECT_TRUE(extracted.substr(0, first) == big.substr(0, first));
  EXPECT_EQ(extracted.substr(first, 22), "TRAKKEL-RESCUE UNREAD ");
  EXPECT_NE(ReadFile(test.dir / "d.manifest.csv")
                .find(",damaged," + range.substr(0, range.size() - 1) + ",\n"),
            std::string::npos);
}

TEST(RescueExtractTest, ABatchTellsWhereEachDisksFilesWent) {
  RescueExtract test;
  const std::string games = test.HfsDisk("Games", 2);
  const std::string tools = test.HfsDisk("Tools", 1);
  test.Insert(games);
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--extract", "--batch", "box", "A:"},
                             test.Options());
  const auto prompt = [](int number) {
    return "Insert disk " + std::to_string(number) +
           " in drive A: (Return when ready, q to stop)\n";
  };
  ASSERT_TRUE(program.WaitFor(prompt(1)));
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(prompt(2)));
  test.Insert(tools);
  ASSERT_TRUE(program.Send("\n"));
  ASSERT_TRUE(program.WaitFor(prompt(3)));
  ASSERT_TRUE(program.Send("q\n"));
  RunResult result = program.Finish();
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.err, "");
  const std::string into_box = "Rescuing drive A: into box named after its volume\n";
  EXPECT_EQ(
      WithoutRescueTime(result.out),
      InHostFolder(prompt(1) + into_box + WholeRead() +
                   "Volume \"Games\": image box/Games.img, map box/Games.img.map\n"
                   "Extracted 2 files (32 bytes) of 'Games' into box/Games: 2 intact, 0 damaged\n" +
                   prompt(2) + into_box + WholeRead() +
                   "Volume \"Tools\": image box/Tools.img, map box/Tools.img.map\n"
                   "Extracted 1 file (16 bytes) of 'Tools' into box/Tools: 1 intact, 0 damaged\n" +
                   prompt(3) +
                   "\n2 disks read into box (summary.csv):\n"
                   "disk  image      volume  files  unread  damaged files  status   files in\n"
                   "   1  Games.img  Games       2       0              0          box/Games\n"
                   "   2  Tools.img  Tools       1       0              0          box/Tools\n"));
  EXPECT_EQ(ReadFile(test.dir / "box/summary.csv"),
            InHostFolder("disk,image,volume,files,unread_sectors,damaged_files,status,files_in\n"
                         "1,Games.img,Games,2,0,0,,box/Games\n"
                         "2,Tools.img,Tools,1,0,0,,box/Tools\n"));
  // Every file of both disks, as trakkel-files gives them.
  Expected expected = test.FilesOf("box/Games.img", "box/Games", "Games");
  expected.merge(test.FilesOf("box/Tools.img", "box/Tools", "Tools"));
  const Files after = Snapshot(test.dir / "box");
  Expected in_box;
  for (const auto& [path, content] : expected) in_box[path.substr(4)] = content;
  for (const char* name : {"Games.img", "Games.img.map", "Games.report.txt", "Tools.img",
                           "Tools.img.map", "Tools.report.txt", "summary.csv"}) {
    in_box[name] = std::nullopt;
  }
  ExpectFiles({}, after, in_box);
}

// The report file holds what the terminal showed after the reading:
// the summary, the volume report, the extraction's lines, and the
// messages that ended the run, in that order.
TEST(RescueExtractTest, ABatchReportFileHoldsWhatTheTerminalShowed) {
  RescueExtract test;
  test.Insert(test.HfsDisk("Games", 2).substr(0, 18432));
  RunOptions options = test.Options("\nq\n");
  RunResult result =
      RunProgram(ProgramPath("trakkel-rescue"), {"--extract", "--batch=box", "A:"}, options);
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  const std::string out = WithoutRescueTime(result.out);
  const std::string ending = InHostFolder(
      "trakkel-rescue: drive A: has no sector c01 h0 s01: the disk in it is not a whole 1.44 MB "
      "disk\nTo go on: trakkel-rescue --extract -n A: box/Games.img\n");
  EXPECT_EQ(result.err, ending);
  const std::string extracted =
      InHostFolder(
          "Extracted 2 files (32 bytes) of 'Games' into box/Games: 0 intact, 2 damaged\n") +
      InHostFolder(
          "damaged: Games/File 0: data fork bytes 0-15\n"
          "damaged: Games/File 1: data fork bytes 0-15\n",
          "Games");
  // On the terminal: the summary, the line naming the image (which the
  // report's heading tells), the volume report, the files.
  const std::size_t summary = out.find("\nRead 18,432 of ");
  const std::size_t named = out.find(InHostFolder("Volume \"Games\": image box/Games.img"));
  const std::size_t volume = out.find("\nHFS volume Games");
  const std::size_t files = out.find(extracted);
  ASSERT_TRUE(summary < named && named < volume && volume < files && files != std::string::npos)
      << out;
  const std::string report = WithoutRescueTime(ReadFile(test.dir / "box/Games.report.txt"));
  const std::size_t body = report.find('\n', report.find("\nRun:    ") + 1) + 1;
  EXPECT_EQ(report.substr(body), out.substr(summary, named - summary) +
                                     out.substr(volume, files + extracted.size() - volume) +
                                     ending);
}

}  // namespace

// A volume named like another output of the box takes the next name, so
// that its files folder neither stands where summary.csv or an image goes
// nor is refused as a folder this rescue did not make.
TEST(RescueExtractTest, ABatchNamesNoFilesFolderLikeAnotherOutputOfTheBox) {
  RescueExtract test;
  const std::vector<std::string> disks = {test.HfsDisk("summary.csv", 1), test.HfsDisk("Games", 1),
                                          test.HfsDisk("Games.img", 1)};
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--extract", "--batch=box", "A:"},
                             test.Options());
  for (std::size_t i = 0; i < disks.size(); ++i) {
    ASSERT_TRUE(program.WaitFor("Insert disk " + std::to_string(i + 1) + " in drive A:"));
    test.Insert(disks[i]);
    ASSERT_TRUE(program.Send("\n"));
  }
  ASSERT_TRUE(program.WaitFor("Insert disk 4 in drive A:"));
  ASSERT_TRUE(program.Send("q\n"));
  const RunResult result = program.Finish();
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(test.dir / "box/summary.csv"),
            InHostFolder("disk,image,volume,files,unread_sectors,damaged_files,status,files_in\n"
                         "1,summary.csv-2.img,summary.csv,1,0,0,,box/summary.csv-2\n"
                         "2,Games.img,Games,1,0,0,,box/Games\n"
                         "3,Games.img-2.img,Games.img,1,0,0,,box/Games.img-2\n"));
  for (const char* folder : {"summary.csv-2", "Games", "Games.img-2"}) {
    EXPECT_TRUE(std::filesystem::is_directory(test.dir / ("box/" + std::string(folder)))) << folder;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(test.dir / "box/Games.img"));
}

#ifndef _WIN32
// A file system that fills up: a tmpfs, mounted by root on Linux.
// A tmpfs of `size` at `path` for the life of the object: a file system
// that fills up. Only root may mount one; tests skip elsewhere.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& path, const char* size) : path_(path) {
    std::filesystem::create_directory(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(path_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_;
};

// A file system that fills up while the files are written: the failure
// names the file as it would have stood in the folder, not the hidden
// folder it was being made in (which is gone), and the image and its map
// stay.
TEST(RescueExtractTest, AFullFileSystemNamesTheFileInItsFolder) {
  RescueExtract test;
  test.Insert(test.HfsDisk("Games", 30));
  const SmallFileSystem small(test.dir / "small", "size=1500k");
  if (!small.mounted()) GTEST_SKIP() << "can't mount a tmpfs here: " << small.why();
  const RunResult result = test.Rescue({"-n", "--extract", "A:", "small/d.img"});
  EXPECT_EQ(result.exit_code, 1) << Transcript(result);
  // The disk fills on a file or on the AppleDouble file beside it.
  EXPECT_TRUE(result.err.starts_with("trakkel-rescue: small/d.img: small/d/File ") ||
              result.err.starts_with("trakkel-rescue: small/d.img: small/d/._File "))
      << result.err;
  EXPECT_TRUE(result.err.ends_with(": No space left on device\n")) << result.err;
  // The file is named once, by its path.
  EXPECT_EQ(result.err.find("File "), result.err.rfind("File ")) << result.err;
  EXPECT_EQ(small.Names(), (std::vector<std::string>{"d.img", "d.img.map"}));
}

// A run without IMAGE that a full file system ends before its image is
// named leaves its work file; the way on is a run without IMAGE (or a
// batch over the folder), which finds it, not one that names the work
// file and keeps its hidden name for good.
TEST(RescueExtractTest, AWorkFileAFailureLeftIsGoneOnFromWithoutNamingIt) {
  RescueExtract test;
  test.Insert(test.HfsDisk("Games", 1));
  const SmallFileSystem small(test.dir / "small", "size=1000k");
  if (!small.mounted()) GTEST_SKIP() << "can't mount a tmpfs here: " << small.why();
  RunOptions options = test.Options();
  options.cwd = test.dir / "small";
  const RunResult single = RunProgram(ProgramPath("trakkel-rescue"), {"-n", "A:"}, options);
  EXPECT_EQ(single.exit_code, 1) << Transcript(single);
  EXPECT_TRUE(single.err.ends_with("\nTo go on: trakkel-rescue -n A:\n")) << single.err;
  for (const std::string& name : small.Names())
    std::filesystem::remove(std::filesystem::path(test.dir / "small") / name);
  std::filesystem::create_directory(test.dir / "small/box");
  options.input = "\nq\n";
  const RunResult batch = RunProgram(ProgramPath("trakkel-rescue"), {"--batch=box", "A:"}, options);
  EXPECT_NE(batch.err.find("\nTo go on: trakkel-rescue --batch=box A:\n"), std::string::npos)
      << batch.err;
}

#endif  // _WIN32

// A box disk whose image a run of its own read whole after the batch (as
// the batch's "To go on" line says): the next batch over the box, new or
// --again, gives its row the counts of the image as it now is, not an
// unread count of 0 beside the damaged file of before.
TEST(RescueBatchRowTest, ADiskReadWholeSinceItsRowIsCountedAnew) {
  RescueExtract test;
  const std::string made = test.dir / "made.hfs";
  test.Tool("truncate", {"-s", "1474560", made});
  test.Tool("hformat", {"-l", "Letters", made});
  test.Tool("hmount", {made});
  WriteFile(test.dir / "big.txt", std::string(600000, 'x'));
  test.Tool("hcopy", {"-r", test.dir / "big.txt", ":Big"});
  test.Tool("humount", {});
  const std::string disk = ReadFile(made);
  const std::string damaged_row = "1,Letters.img,Letters,1,2160,1,\n";
  const std::string whole_row = "1,Letters.img,Letters,1,0,0,\n";
  const std::string head = "disk,image,volume,files,unread_sectors,damaged_files,status\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--batch=box", "A:"}, {"--batch=box", "--again", "A:"}}) {
    std::filesystem::remove_all(test.dir / "box");
    test.Insert(disk.substr(0, 20 * 18432));
    RunOptions options = test.Options("\nq\n");
    RunResult batch = RunProgram(ProgramPath("trakkel-rescue"), {"--batch=box", "A:"}, options);
    ASSERT_EQ(ReadFile(test.dir / "box/summary.csv"), head + damaged_row) << Transcript(batch);
    test.Insert(disk);
    const RunResult alone = test.Rescue({"-n", "A:", "box/Letters.img"});
    ASSERT_EQ(alone.exit_code, 0) << Transcript(alone);
    const RunResult again = RunProgram(ProgramPath("trakkel-rescue"), args, options);
    EXPECT_EQ(again.exit_code, 0) << Transcript(again);
    EXPECT_EQ(ReadFile(test.dir / "box/summary.csv"), head + whole_row) << args[1];
  }
}
