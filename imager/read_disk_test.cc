/*
 * Runs whole mode R reads against a fake drive and checks the files left behind, the captured
 * output, the status and the requests the drive received. A test fills a Settings, may arm a
 * failure or a disk change on the fake, and calls Run or RunIn, which go through Drive. Request 0
 * is the probe read, so cylinder c is read by requests 2c+1 and 2c+2. Commands of the copy step
 * are recorded and not executed.
 */
#include "imager/read_disk.h"

#include <gtest/gtest.h>

#include "common/split_names.h"
#include "drives/fake_drive_backend.h"
#include "imager/driver.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace trakkel {
namespace {

using testing_support::ReadFile;

// Keeps the text of each command in the order received and answers true every time, so no file is
// copied by these tests.
class RecordingInterpreter : public CommandInterpreter {
 public:
  bool Run(const DosCommand& command) override {
    texts.push_back(command.text);
    return true;
  }
  std::vector<std::string> texts;
};

// One mode R run against a fake drive, with output captured.
struct ReadRun : ::testing::Test {
  ReadRun() : drive(testing_support::PatternDisk()) {}

  int Run(Settings& settings, const std::string& input = "\n") {
    return RunIn(dir.path(), settings, input);
  }

  // Drive is called directly, so what the command line would give is set here; the caller's mode
  // and destfile are overwritten. A tracksize of zero is derived from splitsize, rounding down to
  // whole cylinders of 18432 bytes: 729000 gives 39, and 2000000 gives 108, more than the 80 there
  // are and so a single image.
  int RunIn(const std::string& where, Settings& settings, const std::string& input = "\n") {
    settings.mode = 'R';
    settings.destfile = where + "/DISK";
    if (settings.tracksize == 0) settings.tracksize = settings.splitsize / 18432;
    testing_support::TestConsole test(input);
    settings.access.drives[0] = &drive;
    settings.drivepaths = {dir / "no-medium-file", dir / "no-drive-b"};
    const common::Outcome outcome = Drive(settings, test.console(), interpreter);
    // A failure comes back in the outcome with its message unprinted, so it is appended to what
    // the console printed.
    output = test.Output() + outcome.message;
    return outcome.status;
  }

  testing_support::TempDir dir;
  drives::FakeDriveBackend drive;
  RecordingInterpreter interpreter;
  std::string output;
};

// One probe read and 80 cylinders of two sides make 161 requests; the last, index 160, belongs to
// cylinder 79.
TEST_F(ReadRun, MakesTheProbeReadThenTwoRequestsPerCylinder) {
  Settings settings;
  EXPECT_EQ(Run(settings), 0);
  ASSERT_EQ(drive.requests.size(), 161u);
  EXPECT_EQ(drive.requests[0], (drives::FakeDriveBackend::Request{2, 0, 0, drive.vector.Get()}));
  EXPECT_EQ(drive.requests[1].head, 0);
  EXPECT_EQ(drive.requests[2].head, 1);
  EXPECT_EQ(drive.requests[160].cylinder, 79);
  EXPECT_EQ(ReadFile(dir / "DISK.RAW"), drive.medium);
}

TEST_F(ReadRun, ProbeReadFailureIsSilent) {
  Settings settings;
  drive.FailRequest(0, 0x80);
  EXPECT_EQ(Run(settings), 0);
  EXPECT_EQ(output.find("Bios error"), std::string::npos);
  // rfind from position 0 can only match at the start, so this requires the output to begin with
  // the prompt.
  EXPECT_EQ(output.rfind("\nPlease insert a write protected Mac HD disk and hit Return\n\n", 0),
            0u);
}

// The user swaps disks at the prompt, after the probe read has looked at the
// drive: the disk inserted is the one the run reads. A swap after the first
// cylinder's request is a changed disk.
TEST_F(ReadRun, TheDiskInsertedAtThePromptIsTheOneRead) {
  Settings settings;
  const std::string other = testing_support::PatternDisk(9);
  drive.ChangeDiskAfter(0, other);
  EXPECT_EQ(Run(settings), 0);
  EXPECT_EQ(drive.accepted, 1);
  // Compared inside EXPECT_TRUE, a mismatch doesn't print both images.
  EXPECT_TRUE(ReadFile(dir / "DISK.RAW") == other);
}

// The change comes after request 2, the second side of cylinder 0. That cylinder is already in the
// file when cylinder 1 fails, so exactly 18432 bytes of the first disk remain.
TEST_F(ReadRun, ADiskChangedDuringTheReadIsADiskchangeError) {
  Settings settings;
  drive.ChangeDiskAfter(2, testing_support::PatternDisk(9));
  EXPECT_EQ(Run(settings), 1);
  EXPECT_NE(output.find("Reading track 1...        \rDiskchange error, exiting\n\n"),
            std::string::npos)
      << output;
  EXPECT_TRUE(ReadFile(dir / "DISK.RAW") == testing_support::PatternDisk().substr(0, 18432));
}

// The failure at cylinder 30 ends the run early, so the vector must be restored on the error path
// too. The loop includes the probe read.
TEST_F(ReadRun, WithForceEveryRequestRunsWithTheOwnTableAndTheVectorIsRestored) {
  Settings settings;
  settings.access.force = true;
  const drives::dparms* system = drive.vector.Get();
  drive.FailOn(2, 1, 30, 0x10);
  EXPECT_EQ(Run(settings), 1);
  for (const auto& request : drive.requests) EXPECT_EQ(request.table, &drives::_diskparms);
  EXPECT_EQ(drive.vector.Get(), system);
}

// Head 0 of cylinder 5 is read into its buffer, but a cylinder is written only after both sides
// succeed. The file therefore holds the 212-byte header, cylinders 0 to 4 and the 428-byte tail,
// which is written even after a failed read.
TEST_F(ReadRun, HeadOneFailingLosesTheWholeCylinder) {
  Settings settings;
  settings.format = &images::kContainerImage;
  drive.FailOn(2, 1, 5, 0x10);
  EXPECT_EQ(Run(settings), 1);
  const std::string image = ReadFile(dir / "DISK.BIN");
  EXPECT_EQ(image.size(), 212u + 5 * 18432 + 428);
  EXPECT_EQ(image.substr(212, 5 * 18432), drive.medium.substr(0, 5 * 18432));
  EXPECT_EQ(image.substr(212 + 5 * 18432), std::string(images::Tail.begin(), images::Tail.end()));
  const std::string end = "Reading track 5...        \rBios error %x10, exiting\n\n";
  EXPECT_EQ(output.substr(output.size() - end.size()), end);
}

// With 39 cylinders per part, part 0 takes cylinders 0 to 38 and part 1 takes 39 to 49, which is
// 11, before cylinder 50 fails. Part 2 would be created only after cylinder 77.
TEST_F(ReadRun, FailureInASplitReadLeavesTheInfoFileAndThePartsSoFar) {
  Settings settings;
  settings.splitsize = 729000;
  settings.copy = true;
  drive.FailOn(2, 0, 50, 0x04);
  EXPECT_EQ(Run(settings), 1);
  EXPECT_EQ(ReadFile(dir / "DISK.CHK"), "Number_of_disks = 3\n");
  EXPECT_EQ(ReadFile(dir / "DISK.ZLB"), drive.medium.substr(0, 39 * 18432));
  EXPECT_EQ(ReadFile(dir / "DISK.Z01"), drive.medium.substr(39 * 18432, 11 * 18432));
  EXPECT_FALSE(testing_support::FileExists(dir / "DISK.Z02"));
  EXPECT_TRUE(interpreter.texts.empty()) << "no copy step after a failure";
  EXPECT_EQ(output.find("All done."), std::string::npos);
}

// The container's header counts in part 0 and its tail in the last part. At 40 cylinders per part
// the set ends exactly on a part boundary, and no empty third part may follow.
TEST_F(ReadRun, SplitPartsChangeAfterEveryFullPartOnly) {
  const struct {
    std::int32_t splitsize;
    bool macbin;
    std::vector<long long> sizes;  // part 0 first; one entry: the single image
  } cases[] = {
      {2000000, false, {1474560}},
      {2000000 - 428, true, {1475200}},
      {729000, false, {39 * 18432, 39 * 18432, 2 * 18432}},
      {729000 - 428, true, {212 + 39 * 18432, 39 * 18432, 2 * 18432 + 428}},
      {40 * 18432, false, {40 * 18432, 40 * 18432}},
      {1474560, false, {1474560}},
  };
  for (const auto& c : cases) {
    // Each case needs its own directory, or files of an earlier case would upset the checks that a
    // file is absent.
    testing_support::TempDir fresh;
    const std::string base = fresh / "DISK";
    Settings settings;
    settings.splitsize = c.splitsize;
    if (c.macbin) settings.format = &images::kContainerImage;
    ASSERT_EQ(RunIn(fresh.path(), settings), 0);
    if (c.sizes.size() == 1) {
      EXPECT_EQ(testing_support::FileSize(base + (c.macbin ? ".BIN" : ".RAW")), c.sizes[0]);
      EXPECT_FALSE(testing_support::FileExists(base + ".CHK"));
    } else {
      EXPECT_EQ(ReadFile(base + ".CHK"),
                "Number_of_disks = " + std::to_string(c.sizes.size()) + "\n");
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        EXPECT_EQ(testing_support::FileSize(common::MemberName(base, static_cast<int>(i))),
                  c.sizes[i])
            << c.splitsize << " part " << i;
      }
      EXPECT_FALSE(
          testing_support::FileExists(common::MemberName(base, static_cast<int>(c.sizes.size()))));
    }
  }
}

// The first line feed answers the prompt before the read; the other three are for the copy step.
TEST_F(ReadRun, CopyStepRunsAfterACompleteReadOnly) {
  Settings settings;
  settings.splitsize = 729000;
  settings.copy = true;
  settings.copydrive = 1;
  EXPECT_EQ(Run(settings, "\n\n\n\n"), 0);
  const std::string base = dir / "DISK";
  EXPECT_EQ(
      interpreter.texts,
      (std::vector<std::string>{"copy " + base + ".CHK B:", "copy " + base + ".ZLB B:   /b",
                                "copy " + base + ".Z01 B:   /b", "copy " + base + ".Z02 B:   /b"}));
  EXPECT_EQ(output.substr(output.size() - 11), "\nAll done.\n");
}

}  // namespace
}  // namespace trakkel
