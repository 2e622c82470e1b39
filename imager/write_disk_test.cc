/*
 * Runs mode W end to end through Drive, from an image in a temporary directory onto a fake drive,
 * and checks the status, the output, the medium's bytes and the requests made. Drive reads once to
 * probe the disk before WriteDisk starts, so request 0 is that read and the first write is request
 * 1. Failures are planted by request index or by command, head and cylinder.
 */
#include "imager/write_disk.h"

#include <gtest/gtest.h>

#include "drives/fake_drive_backend.h"
#include "imager/driver.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace trakkel {
namespace {

// Fills Drive's interpreter parameter: it runs nothing and returns false for any command.
class NoInterpreter : public CommandInterpreter {
 public:
  bool Run(const DosCommand&) override { return false; }
};

// One mode W run of DISK.RAW (or DISK.BIN with /m) onto a fake drive.
struct WriteRun : ::testing::Test {
  // Takes the settings by reference so that a test can preset format or vwritedisk; the mode, base
  // name, drive and paths are filled in here.
  int Run(Settings& settings) {
    settings.mode = 'W';
    settings.destfile = dir / "DISK";
    testing_support::TestConsole test;
    settings.access.drives[0] = &drive;
    NoInterpreter interpreter;
    settings.drivepaths = {dir / "medium", dir / "no-drive-b"};
    const common::Outcome outcome = Drive(settings, test.console(), interpreter);
    // A failure's message comes back unprinted, so it is joined to the printed text to give the
    // whole output.
    output = test.Output() + outcome.message;
    return outcome.status;
  }

  testing_support::TempDir dir;
  drives::FakeDriveBackend drive;
  std::string image = testing_support::PatternDisk(3);
  std::string output;
};

// A medium larger than a diskette is refused at the first write request,
// with its path and size; a smaller one fails that request with 4. Nothing
// is written either way.
TEST_F(WriteRun, OnlyAMediumOfOneDisketteIsWritten) {
  testing_support::WriteFile(dir / "DISK.RAW", image);
  // Both progress lines come first because the cylinder is read before the write request that
  // refuses the medium.
  const std::string progress = "Reading track 0 from file...\rWriting track 0             \r";
  struct Case {
    std::size_t size;
    std::string message;
  } cases[] = {
      {3000000, "\nThe disk in drive A: (" + dir / "medium" +
                    ") holds 3000000 bytes, more than a 1.44 MB diskette: nothing written\n"},
      {737280, "Sector not found error, exiting\n\n"},
  };
  for (const Case& c : cases) {
    const std::string medium = testing_support::PatternBytes(c.size, 2);
    drive.medium = medium;
    drive.requests.clear();
    Settings settings;
    EXPECT_EQ(Run(settings), 1);
    EXPECT_EQ(output, progress + c.message);
    EXPECT_EQ(drive.requests.size(), 2u) << "the probe read and one write request";
    EXPECT_TRUE(drive.medium == medium);
  }
}

TEST_F(WriteRun, WritesEveryTrackSideInOrderAndVerifiesEachWithVw) {
  testing_support::WriteFile(dir / "DISK.RAW", image);
  for (bool verify : {false, true}) {
    drive.requests.clear();
    Settings settings;
    settings.vwritedisk = verify;
    ASSERT_EQ(Run(settings), 0);
    EXPECT_EQ(drive.medium, image);
    // 80 cylinders of two sides make 160 writes; verifying doubles that to 320. The 1 is the probe
    // read.
    ASSERT_EQ(drive.requests.size(), 1u + (verify ? 320 : 160));
    const std::vector<int> per_cylinder =
        verify ? std::vector<int>{3, 4, 3, 4} : std::vector<int>{3, 3};
    for (std::size_t i = 1; i < drive.requests.size(); ++i) {
      const auto& request = drive.requests[i];
      // Position within a cylinder's requests, the probe left out. With verify, i = 7 gives step
      // 2: command 3 on head 2 * 2 / 4 = 1 of cylinder 6 / 4 = 1.
      const std::size_t step = (i - 1) % per_cylinder.size();
      EXPECT_EQ(request.command, per_cylinder[step]) << i;
      EXPECT_EQ(request.head, static_cast<int>(step * 2 / per_cylinder.size())) << i;
      EXPECT_EQ(request.cylinder, static_cast<int>((i - 1) / per_cylinder.size())) << i;
    }
  }
}

TEST_F(WriteRun, VerifyFailureOnHeadOneOfCylinder12StopsRightThere) {
  testing_support::WriteFile(dir / "DISK.RAW", image);
  const std::string before = drive.medium;
  // Command 4 is the verify; the write to the same side still succeeds.
  drive.FailOn(4, 1, 12, 0x10);
  Settings settings;
  settings.vwritedisk = true;
  EXPECT_EQ(Run(settings), 1);
  // Cylinders 0 to 12, 13 of 18432 bytes each, are new. Head 1 of cylinder 12 is included, as its
  // bytes were written before the verify failed; the rest keeps the old contents.
  EXPECT_EQ(drive.medium.substr(0, 13 * 18432), image.substr(0, 13 * 18432));
  EXPECT_EQ(drive.medium.substr(13 * 18432), before.substr(13 * 18432));
  EXPECT_EQ(drive.requests.back(),
            (drives::FakeDriveBackend::Request{4, 1, 12, drive.vector.Get()}));
  const std::string end = "Writing track 12             \rBios error %x10, exiting\n\n";
  EXPECT_EQ(output.substr(output.size() - end.size()), end);
}

TEST_F(WriteRun, ContainerSkipsTheHeader) {
  // The filler around the disk bytes would show up on the medium if the skip were off.
  testing_support::WriteFile(dir / "DISK.BIN",
                             std::string(212, 'H') + image + std::string(428, 'T'));
  Settings settings;
  settings.format = &images::kContainerImage;
  ASSERT_EQ(Run(settings), 0);
  EXPECT_EQ(drive.medium, image);
}

TEST_F(WriteRun, WriteProtectedDiskFailsOnTheFirstRequest) {
  testing_support::WriteFile(dir / "DISK.RAW", image);
  const std::string before = drive.medium;
  // Index 1 is the first write, after the probe.
  drive.FailRequest(1, 3);
  Settings settings;
  EXPECT_EQ(Run(settings), 1);
  EXPECT_EQ(drive.requests.size(), 2u);
  EXPECT_EQ(drive.medium, before);
  EXPECT_EQ(output,
            "Reading track 0 from file...\rWriting track 0             \r"
            "Write protect error, exiting\n\n");
}

// A drive whose volume another program holds (Windows' volume lock) is
// refused at the first write request, before anything is written.
TEST_F(WriteRun, ADriveInUseByAnotherProgramIsRefusedBeforeAnyWrite) {
  testing_support::WriteFile(dir / "DISK.RAW", image);
  const std::string before = drive.medium;
  drive.FailRequest(1, drives::kStatusInUse);
  Settings settings;
  EXPECT_EQ(Run(settings), 1);
  EXPECT_EQ(drive.medium, before);
  EXPECT_EQ(output,
            "Reading track 0 from file...\rWriting track 0             \r"
            "\ndrive A: is in use by another program\n");
}

TEST_F(WriteRun, ShortImageIsRefusedBeforeAnyWrite) {
  for (bool macbin : {false, true}) {
    const std::string name = dir / (macbin ? "DISK.BIN" : "DISK.RAW");
    // The container's 428 closing bytes aren't counted: 212 + 1474560 = 1474772.
    const std::size_t needed = macbin ? 1474772 : 1474560;
    // One missing byte is enough for a refusal. The contents don't matter, since only the length
    // is judged.
    testing_support::WriteFile(name, (std::string(212, 'H') + image).substr(0, needed - 1));
    drive.requests.clear();
    Settings settings;
    if (macbin) settings.format = &images::kContainerImage;
    EXPECT_EQ(Run(settings), 1);
    EXPECT_EQ(drive.requests.size(), 1u) << "the probe read only";
    EXPECT_EQ(output, "\nImage file " + name + " is too short: it holds " +
                          std::to_string(needed - 1) + " bytes, a disk needs " +
                          std::to_string(needed) + "\n");
  }
}

TEST_F(WriteRun, MissingImageMakesNoWriteRequest) {
  Settings settings;
  EXPECT_EQ(Run(settings), 1);
  EXPECT_EQ(output,
            "\nCan't open input file \n" + (dir / "DISK.RAW") + ": No such file or directory\n");
  // OpenImage fails before any write, which leaves just the probe read.
  EXPECT_EQ(drive.requests.size(), 1u);
}

}  // namespace
}  // namespace trakkel
