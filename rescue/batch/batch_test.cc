#include "rescue/batch/batch.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "drives/fake_drive_backend.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"
#include "tests/support/texts.h"

namespace rescue {
namespace {

using drives::MediumSeen;
using testing_support::kSeparator;
using testing_support::PatternDisk;

// A name with "é" (two bytes, one column) does not shift its row.
TEST(BatchTableTest, ColumnsAreAlignedByDisplayWidth) {
  const std::vector<BatchRow> rows = {{"Lettres été.img", true, "Lettres été", 3, 0, 0},
                                      {"Games.img", true, "Games", 12, 2, 1}};
  EXPECT_EQ(BatchTable(rows),
            "disk  image            volume       files  unread  damaged files  status\n"
            "   1  Lettres été.img  Lettres été      3       0              0\n"
            "   2  Games.img        Games           12       2              1\n");
}

// A batch's clock and stop flag; every wait between two looks at the
// drive is noted in the console's output.
class BoxEnvironment : public RunEnvironment {
 public:
  explicit BoxEnvironment(testing_support::TestConsole& console) : console_(console) {}
  double Seconds() override { return 1000; }
  std::string LocalTime() override { return "2024-05-01 10:00:00"; }
  bool StopRequested() override { return stop; }
  void Sleep(double) override { console_.Note("[sleep]"); }
  bool stop = false;

 private:
  testing_support::TestConsole& console_;
};

// What the drive shows at each look; a disk given comes with a kChanged.
// When the looks run out the user presses Ctrl-C.
struct Look {
  MediumSeen seen;
  std::string disk = "";
  std::set<int> bad = {};  // the sectors of `disk` that never read
};

struct NoPromptBatchTest : ::testing::Test {
  NoPromptBatchTest() {
    settings.drive_argument = "A:";
    settings.drive_letter = 0;
    settings.drive_path = "/dev/fd0";  // the fake stands in for the floppy driver's drive
    settings.batch = true;
    settings.directory = dir / "box";
    settings.prompt = false;
    settings.force = true;
    settings.command_line = "trakkel-rescue -n --batch=box A:";
  }

  std::string Run(std::deque<Look> looks, common::Outcome* outcome) {
    testing_support::TestConsole console;
    BoxEnvironment environment(console);
    drive.look = [&] {
      if (looks.empty()) {
        environment.stop = true;
        return MediumSeen::kSame;
      }
      const Look look = looks.front();
      looks.pop_front();
      if (!look.disk.empty()) {
        drive.ChangeDisk(look.disk);
        drive.bad_sectors.clear();
        for (const int lba : look.bad) drive.BadSector(lba);
      }
      return look.seen;
    };
    *outcome = RescueBatch(settings, drive, console.console(), environment);
    return console.Output();
  }

  testing_support::TempDir dir;
  Settings settings;
  drives::FakeDriveBackend drive{testing_support::PatternDisk(1)};
};

// The output of one whole disk read into `box` as `image`.
std::string DiskRead(const std::string& box, const std::string& image) {
  std::string lines = "Rescuing drive A: into " + box + " named after its volume\n";
  char line[32];
  for (int cylinder = 0; cylinder < 80; ++cylinder) {
    std::snprintf(line, sizeof line, "cylinder %2d: ..\n", cylinder);
    lines += line;
  }
  return lines + "\n0         10        20        30        40        50        60        70\n" +
         std::string(80, '.') + "\n" + std::string(80, '.') +
         "\n\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: 0.0 s\n"
         "No HFS volume: image " +
         box + kSeparator + image + ", map " + box + kSeparator + image + ".map\n";
}

std::string BoxOfTwo(const std::string& box) {
  return "\n2 disks read into " + box +
         " (summary.csv):\n"
         "disk  image        volume  files  unread  damaged files  status\n"
         "   1  DISK001.img  -           -       0              -\n"
         "   2  DISK002.img  -           -       0              -\n";
}

// The first disk is read at once; the next once the drive has shown it put
// in, however long the drive stood empty before.
TEST_F(NoPromptBatchTest, AReadDiskIsTakenOutAndTheNextPutIn) {
  common::Outcome outcome;
  const std::string out = Run({{MediumSeen::kSame},
                               {MediumSeen::kSame},
                               {MediumSeen::kNone},
                               {MediumSeen::kNone},
                               {MediumSeen::kChanged, testing_support::PatternDisk(2)}},
                              &outcome);
  EXPECT_TRUE(outcome.ok()) << outcome.message;
  const std::string& box = settings.directory;
  EXPECT_EQ(out, DiskRead(box, "DISK001.img") +
                     "Waiting for disk 2 in drive A: (Ctrl-C to stop)\n" + "[sleep][sleep][sleep]" +
                     DiskRead(box, "DISK002.img") +
                     "Waiting for disk 3 in drive A: (Ctrl-C to stop)\n[sleep]" + BoxOfTwo(box));
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK001.img") == testing_support::PatternDisk(1));
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK002.img") == testing_support::PatternDisk(2));
}

// An empty drive at the start is waited for; a disk that gave nothing is
// not read again until another is put in.
TEST_F(NoPromptBatchTest, AnEmptyDriveAndADiskThatGaveNothingAreWaitedFor) {
  drive.FailRequest(0, drives::kStatusNotReady);
  common::Outcome outcome;
  const std::string out = Run({{MediumSeen::kNone},
                               {MediumSeen::kNone},
                               {MediumSeen::kChanged, testing_support::PatternDisk(1)},
                               {MediumSeen::kSame},
                               {MediumSeen::kChanged, testing_support::PatternDisk(2)},
                               {MediumSeen::kChanged, testing_support::PatternDisk(3)}},
                              &outcome);
  EXPECT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(drive.looks, 7);
  const std::string& box = settings.directory;
  const std::string waiting = "Waiting for disk 1 in drive A: (Ctrl-C to stop)\n";
  const std::string nothing_read =
      "Rescuing drive A: into " + box +
      " named after its volume\n"
      "\n0         10        20        30        40        50        60        70\n" +
      std::string(80, ' ') + "\n" + std::string(80, ' ') +
      "\n\nRead 0 of 1,474,560 bytes; 2880 sectors unread:\n"
      "  sector 0 (c00 h0 s01) to sector 2879 (c79 h1 s18) (2880 sectors): not tried\n"
      "Time: 0.0 s\n";
  EXPECT_EQ(
      out, waiting + "[sleep]" + nothing_read + waiting + "[sleep]" + DiskRead(box, "DISK001.img") +
               "Waiting for disk 2 in drive A: (Ctrl-C to stop)\n" + DiskRead(box, "DISK002.img") +
               "Waiting for disk 3 in drive A: (Ctrl-C to stop)\n[sleep]" + BoxOfTwo(box));
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK001.img") == testing_support::PatternDisk(2));
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK002.img") == testing_support::PatternDisk(3));
}

// The second pass over a box without a keyboard: the disk left in the
// drive is not the damaged one and is said so; the batch waits for the
// drive to show the next disk, and reads the damaged one on into its image.
TEST_F(NoPromptBatchTest, AgainWaitsForTheDamagedDiskToBePutIn) {
  drive.BadSector(995);
  common::Outcome outcome;
  Run({{MediumSeen::kSame}, {MediumSeen::kNone}, {MediumSeen::kChanged, PatternDisk(2)}}, &outcome);
  ASSERT_FALSE(outcome.ok()) << "disk 1 was left damaged";
  const std::string& box = settings.directory;
  ASSERT_FALSE(testing_support::ReadFile(box + "/DISK001.img") == PatternDisk(1));

  settings.again = true;
  drive.looks = 0;
  const std::string out = Run({{MediumSeen::kSame},
                               {MediumSeen::kSame},
                               {MediumSeen::kNone},
                               {MediumSeen::kChanged, PatternDisk(1)}},
                              &outcome);
  EXPECT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(drive.looks, 4) << "the looks given, and no more";
  EXPECT_NE(out.find("Waiting for disk 1 in drive A: (Ctrl-C to stop)\n[sleep][sleep]Resuming "),
            std::string::npos)
      << out;
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK001.img") == PatternDisk(1));
  EXPECT_TRUE(testing_support::ReadFile(box + "/DISK002.img") == PatternDisk(2));
}

}  // namespace
}  // namespace rescue
