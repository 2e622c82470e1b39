/*
 * Runs the whole rescue against a fake drive, a clock and stop flag the test controls, and real
 * files in a temporary directory, then compares console text, status, image and map byte for byte.
 * Most tests set faults on the drive, call Run or RunWith, and read both files back; a hook on the
 * drive can also look at the files, or ask for a stop, just before a request reaches the fake.
 * Image and map outlive a run within a test, so a second call resumes from the first unless the
 * test removes them.
 */
#include "rescue/rescue_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "common/big_endian.h"
#include "drives/fake_drive_backend.h"
#include "images/map_format.h"
#include "rescue/read/marker.h"
#include "rescue/report/progress_picture.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_console.h"
#include "tests/support/trakkel_run.h"
#include "volumes/hfs/test_volumes.h"

namespace rescue {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr int kBad = 995;  // c27 h1 s06

// A clock, date and stop request under the test's control, so that the times in the output and in
// the map can be compared as fixed text.
class FakeEnvironment : public RunEnvironment {
 public:
  // Adds the step before answering, so two looks at the clock are at least one step apart. With
  // the default step of 0 no time passes, which is why the summaries expect "Time: 0.0 s".
  double Seconds() override { return now += step; }
  std::string LocalTime() override { return "2024-05-01 10:00:00"; }
  bool StopRequested() override { return stop; }
  double now = 1000;
  double step = 0;  // seconds that pass at every look at the clock
  bool stop = false;
};

// The fake drive, with a look at the files before every request.
class HookedDrive : public drives::FakeDriveBackend {
 public:
  using FakeDriveBackend::FakeDriveBackend;
  // The hook runs before the base class handles the request, so it sees the files as the previous
  // request left them, and a count that does not yet include this one.
  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override {
    Before();
    return FakeDriveBackend::Read(head, cylinder, buffer);
  }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override {
    Before();
    return FakeDriveBackend::ReadSector(head, cylinder, sector, buffer);
  }
  std::uint8_t Reseek(int head, int cylinder) override {
    Before();
    return FakeDriveBackend::Reseek(head, cylinder);
  }
  // The count is also the index, from 0, of the request about to be made. In the first pass over a
  // fresh disk, index 55 is cylinder 27, head 1 (27 * 2 + 1). Empty means no hook.
  std::function<void(std::size_t)> before;  // gets the count of requests and reseeks made

 private:
  void Before() {
    if (before) before(requests.size() + reseeks.size());
  }
};

// What a run left behind for comparison. The err text is the message in the outcome that Rescue
// returns, not something captured from a stream.
struct Output {
  int status;
  std::string out;
  std::string err;
};

// The cast comes before the multiplication so that the offset is computed as a size. An image that
// ends inside the sector gives a shorter string, which fails the comparison; one that ends before
// it makes substr throw.
std::string Sector(const std::string& disk, int lba) {
  return disk.substr(static_cast<std::size_t>(lba) * 512, 512);
}

std::string Marker(int lba) {
  const auto marker = UnreadMarker(lba);
  return std::string(marker.begin(), marker.end());
}

// The disk with the marker in each of the sectors given.
std::string WithMarkers(std::string disk, const std::set<int>& unread) {
  // Replaces 512 bytes at the sector's place. The marker has to be 512 bytes long too, or all that
  // follows would shift and the comparison with the image would fail from there on.
  for (const int lba : unread) disk.replace(static_cast<std::size_t>(lba) * 512, 512, Marker(lba));
  return disk;
}

// A map that does not parse marks the test as failed but does not end it, so callers still get
// whatever blocks the parse returned.
std::vector<images::MapBlock> BlocksOf(const std::string& map_text) {
  const images::MapParse parse = images::ParseMap(map_text);
  EXPECT_TRUE(parse.ok) << parse.reason;
  return parse.blocks;
}

// The blocks expected of a finished map: all read but the sectors given, which are bad. They are
// built through RescueMap rather than by hand, so that the division into blocks is the one the
// class itself makes.
std::vector<images::MapBlock> ReadBut(const std::set<int>& bad) {
  images::RescueMap map(drives::kDiskBytes, '+');
  for (const int lba : bad) map.Set(drives::SectorPosition(lba), 512, '-');
  return map.Blocks();
}

// Progress lines for the cylinders from first up to but not including end, with the same two marks
// on each. CylinderLines(27, 28, '.', ' ') is the one line for cylinder 27 with head 1 still open,
// its blank mark kept at the end of the line.
std::string CylinderLines(int first, int end, char head0 = '.', char head1 = '.') {
  std::string lines;
  char line[32];
  for (int cylinder = first; cylinder < end; ++cylinder) {
    std::snprintf(line, sizeof line, "cylinder %2d: %c%c\n", cylinder, head0, head1);
    lines += line;
  }
  return lines;
}

// Holds the files, the drive and the settings of one test. The defaults describe a fresh rescue
// from A: with the map beside the image; tests change the settings between runs, and the next run
// picks the changes up.
struct RescueRunTest : ::testing::Test {
  RescueRunTest() : drive(testing_support::PatternDisk()) {
    settings.drive_argument = "A:";
    settings.drive_letter = 0;
    settings.drive_path = dir / "fd0";  // nothing there: the fake stands in for it
    settings.image = dir / "disk.img";
    settings.map = settings.image + ".map";
    settings.command_line = "trakkel-rescue A: disk.img";
    // The probe's request is counted in its own tests (ProbeTest, and
    // below): these count the passes'.
    settings.force = true;
  }

  // The default input is the Return that the prompt waits for. An empty string stands for input
  // that has already ended.
  Output Run(const std::string& input = "\n") { return RunWith(drive, input); }

  Output RunWith(drives::DriveBackend& from, const std::string& input = "\n") {
    testing_support::TestConsole console(input);
    // Rescue gets a copy, so nothing it might change in its settings carries over into the test's
    // next run.
    Settings run = settings;
    const common::Outcome outcome = Rescue(run, from, console.console(), environment);
    return {outcome.status, console.Output(), outcome.message};
  }

  std::string Image() { return ReadFile(settings.image); }
  std::string MapText() { return ReadFile(settings.map); }

  // Before every request: each sector the map on disk lists as read holds
  // the disk's bytes in the image on disk.
  void CheckFilesAtEveryRequest(HookedDrive& hooked) {
    // The hook keeps a reference to the drive, so the drive has to live as long as the hook is
    // set.
    hooked.before = [this, &hooked](std::size_t) {
      // Before the first save there is no map, and so no claim about the image to check.
      if (!FileExists(settings.map)) return;
      const images::RescueMap map = images::RescueMap::FromBlocks(BlocksOf(MapText()));
      const std::string image = Image();
      for (int lba = 0; lba < drives::kSectors; ++lba) {
        // Sectors not listed as read are passed over: the image may be ahead of the map, but the
        // map must not be ahead of the image, or a resumed run would skip sectors that were never
        // stored.
        if (map.Sector(lba) != images::SectorState::kRead) continue;
        // A failed assertion returns from this lambda alone; the rescue itself runs on to its end.
        ASSERT_EQ(Sector(image, lba), Sector(hooked.medium, lba)) << drives::SectorName(lba);
      }
    };
  }

  // The start of the output of a fresh run with a prompt. The drive is written out as A:, so a run
  // from another drive, or a resumed one, needs its own text.
  std::string Heading() {
    return "Rescuing drive A: into " + settings.image + ", map " + settings.map +
           "\nInsert the disk in drive A: and press Return\n";
  }
  // The closing picture: an empty line, the scale, then one row for each head with one mark per
  // cylinder. A cylinder's number is therefore its index in the row.
  std::string Picture(const std::string& row0, const std::string& row1) {
    return "\n" + ProgressPicture::Scale() + "\n" + row0 + "\n" + row1 + "\n";
  }

  testing_support::TempDir dir;
  HookedDrive drive;
  Settings settings;
  FakeEnvironment environment;
};

TEST_F(RescueRunTest, AGoodDiskGivesTheImageAndAMapOfOneReadBlock) {
  const Output output = Run();
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, Heading() + CylinderLines(0, 80) +
                            Picture(std::string(80, '.'), std::string(80, '.')) +
                            "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: 0.0 s\n");
  EXPECT_EQ(output.err, "");
  EXPECT_TRUE(Image() == drive.medium);
  EXPECT_EQ(MapText(),
            "# Mapfile. Created by trakkel-rescue 0.99\n"
            "# Command line: trakkel-rescue A: disk.img\n"
            "# Start time:   2024-05-01 10:00:00\n"
            "# Current time: 2024-05-01 10:00:00\n"
            "# current_pos  current_status  current_pass\n"
            "0x00000000     +               1\n"
            "#      pos        size  status\n"
            "0x00000000  0x00168000  +\n");
  // One request per track side suffices when nothing fails: 80 cylinders times 2 heads.
  EXPECT_EQ(drive.requests.size(), 160u);
}

// A change of disk before the reading begins is accepted, and the run succeeds. The same change in
// the middle of the reading ends the run, as the case with status 0x06 below expects.
TEST_F(RescueRunTest, TheDiskInTheDriveAfterThePromptIsTheOneRead) {
  const std::string other = testing_support::PatternDisk(9);
  drive.ChangeDisk(other);  // the user changed disks before pressing Return
  const Output output = Run();
  EXPECT_EQ(output.status, 0) << output.err;
  EXPECT_EQ(drive.accepted, 1);
  EXPECT_TRUE(Image() == other);
}

TEST_F(RescueRunTest, BadSectorsLeaveMarkersAMapOfThemAndThePicture) {
  // Sectors 1817 and 1818 are neighbours that lie on the two sides of cylinder 50. They check that
  // a range in the summary may cross from one head to the other while the progress marks stay
  // separate.
  const std::set<int> bad = {kBad, 1817, 1818};  // c27 h1 s06; c50 h0 s18, c50 h1 s01
  for (const int lba : bad) drive.BadSector(lba);
  // Two failures use up the read of the whole side in pass 1 and the single try in pass 2, so the
  // sector is left for pass 3, where the first try reads it.
  drive.BadSector(2000, 2);  // transient: reads on its first retry
  CheckFilesAtEveryRequest(drive);
  const Output output = Run();
  EXPECT_EQ(output.status, 1);
  std::string row0(80, '.'), row1(80, '.');
  row1[27] = 'x';
  row0[50] = 'x';
  row1[50] = 'x';
  // Sector 2000 is on cylinder 55, head 1 (2000 / 18 is 111, and 111 is 55 * 2 + 1). The side ends
  // up complete, but it had failed before, so it gets '+' and not '.'.
  row1[55] = '+';
  // Pass 1 leaves the three failed sides to try; pass 2 reads all but the
  // bad sectors and the transient one; pass 3 reads that one.
  EXPECT_EQ(output.out,
            Heading() + CylinderLines(0, 27) + CylinderLines(27, 28, '.', ' ') +
                CylinderLines(28, 50) + CylinderLines(50, 51, ' ', ' ') + CylinderLines(51, 55) +
                CylinderLines(55, 56, '.', ' ') + CylinderLines(56, 80) +
                "Pass 2: the track sides that failed, sector by sector, one try each\n" +
                CylinderLines(27, 28, '.', ' ') + CylinderLines(50, 51, ' ', ' ') +
                CylinderLines(55, 56, '.', ' ') +
                "Pass 3: the sectors still unread, 3 more tries each\n" +
                CylinderLines(27, 28, '.', 'x') + CylinderLines(50, 51, 'x', 'x') +
                CylinderLines(55, 56, '.', '+') + Picture(row0, row1) +
                "\nRead 1,473,024 of 1,474,560 bytes; 3 sectors unread:\n"
                "  sector 995 (c27 h1 s06): 4 tries\n"
                "  sector 1817 (c50 h0 s18) to sector 1818 (c50 h1 s01) (2 sectors): 4 tries each\n"
                "Time: 0.0 s\n"
                "To try them again, in this drive or another: trakkel-rescue A: " +
                settings.image + "\n");
  EXPECT_EQ(output.err, "");
  // The sector that read on a retry must hold the disk's bytes here, with no marker left over it.
  // Three sectors stay unread, 1,536 bytes, which is the gap between the two totals in the
  // summary.
  EXPECT_TRUE(Image() == WithMarkers(drive.medium, bad));
  EXPECT_EQ(BlocksOf(MapText()), ReadBut(bad));
  EXPECT_NE(MapText().find("\n0x00000000     +               1\n"), std::string::npos);
}

// Checks the map against an independent reader of the format, where the other tests parse it with
// the project's own code. It is skipped on machines without the tool.
TEST_F(RescueRunTest, DdrescuelogReadsOurMapOfBadSectors) {
  const std::string ddrescuelog = testing_support::FindTool("ddrescuelog");
  if (ddrescuelog.empty()) GTEST_SKIP() << "no ddrescuelog (Debian package gddrescue)";
  std::set<int> bad = {kBad, 1817, 1818};
  // These 18 sectors do not fill one side: 2000 to 2015 are on cylinder 55, head 1, and 2016 and
  // 2017 on cylinder 56, head 0. The map still has to show them as one area.
  for (int lba = 2000; lba < 2018; ++lba) bad.insert(lba);
  for (const int lba : bad) drive.BadSector(lba);
  const Output output = Run();
  EXPECT_EQ(output.status, 1);
  EXPECT_NE(output.out.find("\nRead 1,463,808 of 1,474,560 bytes; 21 sectors unread:\n"),
            std::string::npos);

  const auto run = [&](const std::vector<std::string>& args) {
    return testing_support::RunProgram(ddrescuelog, args).out;
  };
  std::string listed;
  // The set is in ascending order, as is the tool's list, so the two texts can be compared
  // directly.
  for (const int lba : bad) listed += std::to_string(lba) + "\n";
  EXPECT_EQ(run({"-l-", settings.map}), listed);
  // Asks for the blocks in the three unfinished states. None may remain, since a finished run
  // leaves a sector either read or bad.
  EXPECT_EQ(run({"-l?*/", settings.map}), "");
  const std::string status = run({"-t", settings.map});
  // The bad sectors form three runs: 995, 1817 to 1818, and 2000 to 2017. They part the disk into
  // four read areas, so seven in all, and 21 sectors of 512 bytes are 10,752 bytes.
  for (const char* line : {"   current pos:        0 B,  current status: finished\n",
                           "mapfile extent:    1474 kB,  in      7 area(s)\n",
                           "       rescued:    1463 kB,  in      4 area(s)  ( 99.27%)\n",
                           "    bad-sector:    10752 B,  in      3 area(s)  (  0.73%)\n"}) {
    EXPECT_NE(status.find(line), std::string::npos) << line << "in\n" << status;
  }
}

TEST_F(RescueRunTest, TheMapIsSavedAfterEveryTrackSideOfASlowDrive) {
  // Every look at the clock finds that more than the interval has passed:
  // the map on disk lists every side before the one being read.
  environment.step = kQuietSaveInterval * 1.5;
  drive.before = [&](std::size_t made) {
    const images::RescueMap map = images::RescueMap::FromBlocks(BlocksOf(MapText()));
    // With every side saved at once, the count of requests made is the count of sides listed:
    // before request 3 the map shows 3 * 9,216 = 27,648 bytes. Before request 0 it must exist
    // already and list nothing as read.
    EXPECT_EQ(map.BytesWith('+'), static_cast<std::int64_t>(made) * drives::kTrackSideSize) << made;
  };
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(BlocksOf(MapText()), ReadBut({}));

  // Where no time passes (an image file), only at the start and the end.
  std::remove(settings.image.c_str());
  // Both files have to go, or the second run would find a complete image and ask the drive for
  // nothing.
  std::remove(settings.map.c_str());
  environment.step = 0;
  drive.before = [&](std::size_t made) {
    EXPECT_EQ(images::RescueMap::FromBlocks(BlocksOf(MapText())).BytesWith('+'), 0) << made;
  };
  EXPECT_EQ(Run().status, 0);
  EXPECT_EQ(BlocksOf(MapText()), ReadBut({}));
}

// No time passes here, so a save by the clock can't happen. What the hook sees on disk comes from
// the save at the start and from those that a failed side and its sector by sector reading bring
// about.
TEST_F(RescueRunTest, ATrackSideReadSectorBySectorIsSavedAtOnce) {
  drive.BadSector(kBad);
  // The expected size moves in steps: nothing up to request 55, then 55 * 9,216 = 506,880 bytes
  // while the later sides are read but not yet saved, then 1,474,048 bytes from request 178, when
  // pass 2 is done with the side.
  drive.before = [&](std::size_t made) {
    const images::RescueMap map = images::RescueMap::FromBlocks(BlocksOf(MapText()));
    // c27 h1's request (55) fails: the sides before it are saved; after its
    // sectors in pass 2 (160-177), all but the bad one.
    const std::int64_t expected = made <= 55   ? 0
                                  : made < 178 ? 55 * drives::kTrackSideSize
                                               : drives::kDiskBytes - 512;
    EXPECT_EQ(map.BytesWith('+'), expected) << made;
  };
  EXPECT_EQ(Run().status, 1);
}

TEST_F(RescueRunTest, AnInterruptedRunResumesToTheSameImageAndMap) {
  drive.BadSector(kBad);
  drive.BadSector(1818, 3);
  // The stops fall at the first request, before any failure, soon after the side of kBad has
  // failed (request 55), and after the side of 1818 has failed too (request 101).
  for (const std::size_t stop_at : {0u, 30u, 57u, 62u, 150u}) {
    SCOPED_TRACE(stop_at);
    std::remove(settings.image.c_str());
    std::remove(settings.map.c_str());
    HookedDrive first(drive.medium);
    // Each round starts with a new drive that has the same faults, so failures used up in one
    // round do not make the transient sector readable in the next.
    first.bad_sectors = drive.bad_sectors;
    environment.stop = false;
    first.before = [&](std::size_t made) {
      if (made == stop_at) environment.stop = true;  // during that request
    };
    const Output stopped = RunWith(first);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err,
              "trakkel-rescue: interrupted\nTo go on: trakkel-rescue A: " + settings.image + "\n");
    // The request under way when the stop comes is still carried out, and none follows it: a stop
    // at index 30 gives 31 requests.
    EXPECT_EQ(first.requests.size() + first.reseeks.size(), stop_at + 1);
    // What is not read yet holds its marker already.
    const images::RescueMap map = images::RescueMap::FromBlocks(BlocksOf(MapText()));
    const std::string image = Image();
    for (int lba = 0; lba < drives::kSectors; ++lba) {
      const std::string expected =
          map.Sector(lba) == images::SectorState::kRead ? Sector(drive.medium, lba) : Marker(lba);
      ASSERT_EQ(Sector(image, lba), expected) << drives::SectorName(lba);
    }

    environment.stop = false;
    // The hook must go before the second run. It would otherwise still hold the rule that raises
    // the stop flag.
    first.before = nullptr;
    // The same drive goes on, with its history of failures. The status stays 1 since kBad can't be
    // read in either run.
    const Output resumed = RunWith(first);
    EXPECT_EQ(resumed.status, 1);
    EXPECT_EQ(
        resumed.out.rfind("Resuming " + settings.image + " from its map " + settings.map + ": ", 0),
        0u)
        << resumed.out;
    EXPECT_EQ(resumed.err, "");
    // The transient sector reads on its last retry, also across the two runs.
    EXPECT_TRUE(Image() == WithMarkers(drive.medium, {kBad}));
    EXPECT_EQ(BlocksOf(MapText()), ReadBut({kBad}));
  }
}

TEST_F(RescueRunTest, ASecondDriveFillsTheGapsAndNothingElseIsAsked) {
  drive.BadSector(kBad);
  drive.BadSector(1818);
  EXPECT_EQ(Run().status, 1);
  HookedDrive second(drive.medium);
  second.BadSector(1818, 2);  // reads on a retry in this drive
  // Sector 100 is bad in this drive but outside the side used for the comparison. Asking for it
  // again would show as an extra request, and could cost data that the first drive had already
  // read.
  second.BadSector(100);      // read already from the first
  settings.drive_argument = "B:";
  settings.drive_letter = 1;
  const Output output = RunWith(second);
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out,
            "Resuming " + settings.image + " from its map " + settings.map +
                ": 1,473,536 bytes read, 2 sectors to read\n"
                "Insert the disk in drive B: and press Return\n"
                "Pass 2: the track sides that failed, sector by sector, one try each\n" +
                CylinderLines(27, 28, '.', '+') + CylinderLines(50, 51, '.', ' ') +
                "Pass 3: the sectors still unread, 3 more tries each\n" +
                CylinderLines(50, 51, '.', '+') +
                Picture(std::string(80, '.'), std::string(27, '.') + "+" + std::string(22, '.') +
                                                  "+" + std::string(29, '.')) +
                "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: 0.0 s\n");
  // The comparison of c00 h0 with the image, 995 once, 1818 three times.
  EXPECT_EQ(second.requests.size(), 5u);
  EXPECT_EQ(second.requests.front(),
            (drives::FakeDriveBackend::Request{2, 0, 0, second.vector.Get(), 0}));
  EXPECT_TRUE(Image() == drive.medium);
  EXPECT_EQ(BlocksOf(MapText()), ReadBut({}));
}

// The comparison with the image has to come before anything is written: a wrong disk would
// otherwise be mixed into a half finished image. One request is enough to find the difference.
TEST_F(RescueRunTest, AResumeWithAnotherDiskInTheDriveWritesNothing) {
  drive.BadSector(kBad);
  EXPECT_EQ(Run().status, 1);
  const std::string image = Image(), map = MapText();
  HookedDrive other(testing_support::PatternDisk(9));
  const Output output = RunWith(other);
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err, "trakkel-rescue: The disk in drive A: is not the disk of " +
                            settings.image + ": sector 0 (c00 h0 s01) differs\n");
  EXPECT_EQ(other.requests.size(), 1u);
  EXPECT_TRUE(Image() == image);
  EXPECT_EQ(MapText(), map);

  // A disk of which nothing read can be compared is read, and said so.
  HookedDrive unreadable(drive.medium);
  for (int lba = 0; lba < drives::kSectors; ++lba) unreadable.BadSector(lba);
  const Output unconfirmed = RunWith(unreadable);
  EXPECT_NE(
      unconfirmed.out.find("The disk in drive A: could not be confirmed as the disk of " +
                           settings.image + ": no sector it holds could be compared; reading on\n"),
      std::string::npos)
      << unconfirmed.out;
  EXPECT_EQ(unreadable.requests.size(), 3u + 1u + 3u);  // three sides, then kBad's tries
}

// Each failure ends the run in pass 1, at a request chosen by its index. What was read before it
// must be in the saved map, and the message must say how to go on.
TEST_F(RescueRunTest, NoDiskOrAChangedDiskEndsTheRunWithTheMapKept) {
  struct Case {
    std::size_t request;
    std::uint8_t status;
    std::string message;
    std::string go_on;
  };
  const Case cases[] = {
      {0, 0x80, "trakkel-rescue: no disk in drive A:\n", "To go on: "},
      {30, 0x06, "trakkel-rescue: the disk in drive A: was changed\n", "To go on with that disk: "},
      {31, 0x20,
       "trakkel-rescue: drive A: failed at c15 h1 s01 (status 0x20: it can't be opened, or another "
       "fault)\n",
       "To go on: "},
  };
  for (const Case& c : cases) {
    std::remove(settings.image.c_str());
    std::remove(settings.map.c_str());
    HookedDrive failing(drive.medium);
    failing.FailRequest(c.request, c.status);
    const Output output = RunWith(failing);
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.err, c.message + c.go_on + "trakkel-rescue A: " + settings.image + "\n");
    const images::RescueMap map = images::RescueMap::FromBlocks(BlocksOf(MapText()));
    // The index of the failing request equals the number of sides read before it. For request 31
    // that is 31 * 9,216 = 285,696 bytes.
    EXPECT_EQ(map.BytesWith('+'), static_cast<std::int64_t>(c.request) * drives::kTrackSideSize);
    // The index gives the side: 31 % 2 is head 1 and 31 / 2 is cylinder 15. The first sector of
    // the side that failed must hold its marker, so the image shows the gap just where the map
    // does.
    EXPECT_EQ(Sector(Image(), drives::FirstLba(c.request % 2, int(c.request / 2))),
              Marker(drives::FirstLba(c.request % 2, int(c.request / 2))));
  }
}

TEST_F(RescueRunTest, ADiskThatIsNoHighDensityDiskStopsEarlyWithItsMapKept) {
  // Turns on the probe that the fixture's default leaves out. With force set, these disks would be
  // read in full instead of being turned away.
  settings.force = false;
  struct Case {
    std::string medium;
    bool all_bad;
    std::size_t requests;
    std::string message;
    // What the controller finds on the first track (the floppy driver's
    // drive looks; others can't tell).
    drives::SectorHeaders headers = drives::SectorHeaders::kCantTell;
  };
  const std::string no_sector = "trakkel-rescue: No sector found on cylinders 0, 40 and 79";
  const std::string not_ours =
      ": this is not a 1.44 MB disk. A 400K or 800K Mac disk can't be read by a PC drive: use a "
      "flux reader or an old Mac. (Or the disk is unformatted, or too damaged: --force reads it "
      "all the same.)\n";
  // What the look at the sector headers found changes the message in one case alone, when there
  // were none. Headers found, or a drive that can't tell, give the same text.
  const Case cases[] = {
      {drive.medium, true, 6, no_sector + not_ours},
      {drive.medium, true, 6, no_sector + not_ours, drives::SectorHeaders::kFound},
      {drive.medium, true, 6, no_sector + ", and no sector headers found on cylinder 0" + not_ours,
       drives::SectorHeaders::kNone},
      {drive.medium.substr(0, 737280), false, 1,
       "trakkel-rescue: The disk in drive A: is a 720K disk: trakkel-rescue reads 1.44 MB "
       "disks\n"},
  };
  for (const Case& c : cases) {
    std::remove(settings.image.c_str());
    std::remove(settings.map.c_str());
    HookedDrive disk(c.medium);
    disk.headers = c.headers;
    if (c.all_bad) {
      for (int lba = 0; lba < drives::kSectors; ++lba) disk.BadSector(lba);
    }
    const Output output = RunWith(disk);
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.err, c.message);
    EXPECT_EQ(disk.requests.size(), c.requests);
    // The headers are looked at once, on the first track, and then only for a disk that gave no
    // sector. The 720K disk is recognized after a single request and needs no such look.
    EXPECT_EQ(disk.header_looks, (c.all_bad ? std::vector<std::pair<int, int>>{{0, 0}}
                                            : std::vector<std::pair<int, int>>{}));
    // The map is saved although the disk was refused, with the whole disk as one untried block, so
    // a later run with --force can take it up.
    EXPECT_EQ(BlocksOf(MapText()), (std::vector<images::MapBlock>{{0, drives::kDiskBytes, '?'}}));
  }
}

TEST_F(RescueRunTest, ACompleteImageNeedsNoDisk) {
  Run();
  // Forgets the first run's requests, so that any request found afterwards belongs to the second
  // run.
  drive.requests.clear();
  // The input has ended and the output holds no prompt: a complete map is noticed before the user
  // is asked for a disk.
  const Output output = Run("");
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, settings.image + " is complete: its map " + settings.map +
                            " lists every byte as read.\n");
  EXPECT_TRUE(drive.requests.empty());
}

TEST_F(RescueRunTest, NoPromptReadsAtOnceAndAnEndedInputGoesOn) {
  settings.prompt = false;
  EXPECT_EQ(Run("").out.find("Insert"), std::string::npos);
  std::remove(settings.image.c_str());
  std::remove(settings.map.c_str());
  settings.prompt = true;
  // The prompt is shown but no Return can come. The end of input counts as an answer, so a run
  // without a terminal does not hang or fail here.
  EXPECT_EQ(Run("").status, 0);
}

TEST_F(RescueRunTest, AMapThatCantBeSavedEndsTheReadingAndTheOldMapStays) {
  const std::string maps = dir / "maps";
  ASSERT_EQ(::mkdir(maps.c_str(), 0777), 0);
  // The map gets a directory of its own, so that moving the directory away stops the saving of the
  // map and leaves the image writable.
  settings.map = maps + "/disk.map";
  // A map named by the user has to appear in the command for going on, as -m, or that command
  // would look for the map beside the image.
  settings.map_given = true;
  drive.BadSector(kBad);
  drive.before = [&](std::size_t made) {
    // Moves the directory before request 20. Nothing is due to be saved then, as no time passes,
    // so the failure shows only later, at the first side that has to be saved.
    if (made == 20) std::rename(maps.c_str(), (dir / "gone").c_str());
  };
  const Output output = Run();
  EXPECT_EQ(output.status, 1);
  const std::string failure =
      "trakkel-rescue: can't write the map " + settings.map + ": No such file or directory";
  EXPECT_EQ(output.err, failure +
                            "; the map saved before stays, and what it does not list as "
                            "read is read again\nTo go on: trakkel-rescue -m " +
                            settings.map + " A: " + settings.image + "\n");
  // The reading ended at the first side that had to be saved: c27 h1, whose
  // request failed.
  EXPECT_EQ(drive.requests.size(), 56u);
  // The map as first written: nothing read.
  EXPECT_EQ(BlocksOf(ReadFile(dir / "gone/disk.map")),
            (std::vector<images::MapBlock>{{0, drives::kDiskBytes, '?'}}));
}

// ---------------------------------------------------------------------------
// IMAGE and its map before the run.

struct Files {
  std::string image;  // "": none
  std::string map;    // "": none
};

// Goes through the states the two files can be in before a run. A refusal has to come before the
// heading, the prompt and the first request, and must leave both files as they were; otherwise the
// run has to end with the full disk.
TEST_F(RescueRunTest, WhatIsThereDecidesWhetherTheRunMayBegin) {
  const std::string disk = drive.medium;
  images::RescueMap half(drives::kDiskBytes, '?');
  // The first 1,000 sectors. This ends inside cylinder 27, head 1, which starts at sector 990, so
  // the accepted case also resumes in the middle of a side.
  half.Set(0, 512000, '+');
  const std::string half_map = images::FormatMap(half, {});
  const std::string untried_map = images::FormatMap(images::RescueMap(), {});
  struct Case {
    const char* name;
    bool image_there;
    std::string image;
    bool map_there;
    std::string map;
    std::string refusal;  // "": the run goes on
  };
  const std::string image = settings.image, map = settings.map;
  const Case cases[] = {
      {"nothing there", false, "", false, "", ""},
      {"an empty image", true, "", false, "", ""},
      {"an image without a map", true, "data", false, "",
       image + " exists, and its map " + map +
           " does not: refusing to write into it (name its map with -m, or remove it)"},
      {"a map and its image", true, disk.substr(0, 512000), true, half_map, ""},
      {"a map and a short image", true, disk.substr(0, 511999), true, half_map,
       image + " is 511,999 bytes long, but its map " + map + " lists bytes read up to 512,000"},
      {"a map and a long image", true, disk + "x", true, half_map,
       image + " is 1,474,561 bytes long, more than a disk of 1,474,560"},
      {"a map without its image", false, "", true, half_map,
       "the map " + map + " lists 512,000 bytes read into " + image + ", which does not exist"},
      {"an untried map without an image", false, "", true, untried_map, ""},
      {"an untried map, an empty image", true, "", true, untried_map, ""},
      {"a malformed map", true, "", true, "0 +\n0 1474560 +\n1474560 1 +\n",
       "the map " + map + " describes 1,474,561 bytes, not a disk of 1,474,560 bytes"},
      {"a map from 512 on", true, "", true, "0 +\n512 1474048 +\n",
       "the map " + map + " describes bytes from 512 to 1,474,560, not a disk of 1,474,560 bytes"},
      {"not a map", true, "", true, "0 +\n0 1474560 X\n",
       "the map " + map + ", line 2 is not a mapfile: the status 'X' is not one of ? * / - +"},
      {"an empty map", true, "", true, "",
       "the map " + map + " is not a mapfile: it holds no status line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(image.c_str());
    std::remove(map.c_str());
    if (c.image_there) WriteFile(image, c.image);
    if (c.map_there) WriteFile(map, c.map);
    // The drive is shared by all cases, so the requests of an earlier accepted case must not count
    // against a refusal.
    drive.requests.clear();
    const Output output = Run();
    if (!c.refusal.empty()) {
      EXPECT_EQ(output.status, 1);
      EXPECT_EQ(output.out, "");
      EXPECT_EQ(output.err, "trakkel-rescue: " + c.refusal + "\n");
      EXPECT_EQ(FileExists(image), c.image_there);
      if (c.image_there) {
        EXPECT_TRUE(ReadFile(image) == c.image) << "the image was changed";
      }
      EXPECT_EQ(FileExists(map), c.map_there);
      if (c.map_there) {
        EXPECT_EQ(ReadFile(map), c.map) << "the map was changed";
      }
      EXPECT_TRUE(drive.requests.empty());
    } else {
      EXPECT_EQ(output.status, 0) << output.err;
      EXPECT_TRUE(Image() == disk);
      EXPECT_EQ(BlocksOf(MapText()), ReadBut({}));
    }
  }
}

// Writing to the source disk, or writing the map over the image, would destroy what is being
// rescued. Each pair of equal paths must be refused, also where no file exists yet at the path.
TEST_F(RescueRunTest, NeitherFileMayBeTheDiskNorTheOtherFile) {
  struct Case {
    const char* name;
    std::string drive_path, image, map;
    std::string refusal;
  };
  const std::string disk_file = dir / "disk-in-drive.img";
  const std::string image = dir / "out.img";
  const Case cases[] = {
      {"the image is the disk", disk_file, disk_file, dir / "x.map",
       disk_file + " is the disk in drive A:: refusing to write into it"},
      {"the map is the disk", disk_file, image, disk_file,
       "the map " + disk_file + " is the disk in drive A:: refusing to write it"},
      {"the map is the image", dir / "fd0", image, image,
       "the map " + image + " is " + image + " itself"},
      {"the map is where the disk will be", dir / "fd0", image, dir / "fd0",
       "the map " + dir / "fd0" + " is the disk in drive A:: refusing to write it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(image.c_str());
    WriteFile(disk_file, drive.medium);
    // Writes a map only where its path is not also that of the disk or the image, which is the
    // first case. That image exists, so with a valid map beside it the refusal must come from its
    // being the disk, not from a missing map.
    if (c.map != disk_file && c.map != image && c.map != c.drive_path) {
      WriteFile(c.map, images::FormatMap(images::RescueMap(), {}));
    }
    settings.drive_path = c.drive_path;
    settings.image = c.image;
    settings.map = c.map;
    const Output output = Run();
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.err, "trakkel-rescue: " + c.refusal + "\n");
    EXPECT_TRUE(ReadFile(disk_file) == drive.medium);
  }
  // Nothing was made: the images made for the last cases are gone again,
  // and no map stands where the disk will be.
  EXPECT_FALSE(FileExists(image));
  EXPECT_FALSE(FileExists(dir / "fd0"));
}

// The HFS lines at the end of a run: from the empty line after the
// summary's time to the end of standard output.
std::string HfsPart(const std::string& out) {
  const std::size_t at = out.find("\nHFS volume ");
  // Without HFS lines the whole output is returned under a note, so the failed comparison shows
  // what the run printed instead. Otherwise the empty line's newline is dropped and the text
  // starts at "HFS volume".
  return at == std::string::npos ? "(no HFS lines in)\n" + out : out.substr(at + 1);
}

// The sector of `disk` that holds the 512 bytes (or fewer, at a fork's
// end) of `fork` from `offset`, by search: where the volume's walk should
// find it.
int SectorOf(const std::vector<std::uint8_t>& disk, const std::string& fork, std::size_t offset) {
  // The last piece of a fork may be shorter than 512 bytes, and substr then gives what there is.
  // An offset beyond the fork's end throws.
  const long lba = hfs::test::FindSector(disk, fork.substr(offset, 512));
  EXPECT_GE(lba, 0) << "bytes " << offset << " of a fork not found";
  return static_cast<int>(lba);
}

// A run that a failure ends (here the disk taken out after cylinder 60)
// still says what the unread sectors took, as its report file does.
TEST_F(RescueRunTest, ARunEndedByAFailureShowsTheReportToo) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  HookedDrive disk(std::string(sample.image.begin(), sample.image.end()));
  // Request 120 is cylinder 60, head 0, so cylinders 0 to 59 have been read, which is far more
  // than the volume's files take up.
  disk.FailRequest(120, 0x80);
  const Output output = RunWith(disk);
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err.rfind("trakkel-rescue: no disk in drive A:\n", 0), 0u) << output.err;
  EXPECT_NE(output.out.find("\nHFS volume Sample Disk: 8 files\n"), std::string::npos)
      << output.out;
}

TEST_F(RescueRunTest, AnHfsDiskEndsTheRunWithTheFilesTheUnreadSectorsHit) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  const auto file = [&sample](const std::string& path) -> const hfs::test::SampleFile& {
    for (const auto& f : sample.files) {
      if (f.path == path) return f;
    }
    // An unknown path fails the test but still returns a file, since the function has to return a
    // reference to something that exists.
    ADD_FAILURE() << path;
    return sample.files[0];
  };
  const auto& both = file("Sample Disk:Docs:Both");
  const auto& deep = file("Sample Disk:Docs:Letters:Deep File");
  const int both_data = SectorOf(sample.image, both.data, 512);
  const int both_resource = SectorOf(sample.image, both.resource, 0);
  // The tenth sector of the fork, from 9 * 512 = 4608. The fork is 5,000 bytes long, so this
  // sector holds its last 392 bytes and then 120 bytes of slack, which the report must name
  // separately.
  const int deep_end = SectorOf(sample.image, deep.data, 4608);
  // Free by the volume's bitmap: the volume holds some 110 KB; the sector
  // before the alternate master directory block's is far behind them.
  const int free_sector = 2876;
  // The master directory block is sector 2, at byte 1024. Its big-endian fields at 28 and 20 give
  // the sector where allocation block 0 starts and the size of a block in bytes.
  const std::uint32_t first_block_sector = common::BigEndian16(sample.image.data() + 1024 + 28);
  const std::uint32_t block_size = common::BigEndian32(sample.image.data() + 1024 + 20);
  // Turns the sector into an allocation block number. If blocks started at sector 16 and were
  // 1,024 bytes long, for instance, sector 2876 would be in block 2860 * 512 / 1024 = 1430.
  const std::uint32_t free_block = (free_sector - first_block_sector) * 512 / block_size;
  drive.medium.assign(sample.image.begin(), sample.image.end());
  for (const int lba : {both_data, both_resource, deep_end, free_sector}) drive.BadSector(lba);

  // Keyed by sector number, so that the loop below produces the lines in ascending order of sector
  // wherever the sample volume has put the forks.
  std::map<int, std::string> sector_lines = {
      {both_data, "data fork bytes 512-1023 of Sample Disk:Docs:Both"},
      {both_resource, "resource fork bytes 0-511 of Sample Disk:Docs:Both"},
      {deep_end,
       "data fork bytes 4608-4999, slack 5000-5119 of Sample Disk:Docs:Letters:Deep File"},
      {free_sector, "free space (block " + std::to_string(free_block) + ")"},
  };
  // The damaged files first, in catalog order: Docs:Both before
  // Docs:Letters; free space as a count.
  const std::string report =
      "HFS volume Sample Disk: 8 files\n"
      "damaged: data fork bytes 512-1023; resource fork bytes 0-511 of Sample Disk:Docs:Both\n"
      "damaged: data fork bytes 4608-4999 of Sample Disk:Docs:Letters:Deep File\n"
      "intact files: 6 of 8\n"
      "1 unread sector in free space: nothing lost\n";
  const std::string try_again =
      "To try them again, in this drive or another: trakkel-rescue A: " + settings.image + "\n";
  Output output = Run();
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(HfsPart(output.out), report + try_again);

  // With -v, every sector after it, named as the summary names it.
  std::remove(settings.image.c_str());
  // With the files gone the second run reads the disk afresh, and the sectors set as bad fail
  // again, so its report has to be the same up to the added lines.
  std::remove(settings.map.c_str());
  settings.verbose = true;
  output = Run();
  std::string every_sector;
  for (const auto& [lba, line] : sector_lines) {
    every_sector +=
        "sector " + std::to_string(lba) + " (" + drives::SectorName(lba) + "): " + line + "\n";
  }
  EXPECT_EQ(HfsPart(output.out), report + every_sector + try_again);
}

TEST_F(RescueRunTest, AnHfsDiskReadWholeOrWithoutItsMasterDirectoryBlocks) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  drive.medium.assign(sample.image.begin(), sample.image.end());
  const Output whole = Run();
  EXPECT_EQ(whole.status, 0);
  // The HFS report is about losses, so a disk read in full gets none, although it does hold a
  // volume.
  EXPECT_EQ(whole.out.find("HFS volume"), std::string::npos) << whole.out;  // nothing lost

  std::remove(settings.image.c_str());
  std::remove(settings.map.c_str());
  drive.BadSector(2);
  // Sector 2878 is the last but one of the 2,880 and holds the alternate master directory block.
  // With the first one readable, or this one, the volume could still be described; both must fail
  // to get the message below.
  drive.BadSector(2878);
  const Output blind = Run();
  EXPECT_EQ(blind.status, 1);
  // Compared as a piece of the output, since HfsPart looks for a line that starts with "HFS
  // volume" and this one does not. It also fixes the order: time, then the HFS message, then the
  // advice to try again.
  const std::string tail =
      "Time: 0.0 s\n\n"
      "not an HFS volume: its master directory block (sector 2) is unread, and so is the "
      "alternate (sector 2878)\n"
      "To try them again";
  EXPECT_NE(blind.out.find(tail), std::string::npos) << blind.out;
}

}  // namespace
}  // namespace rescue
