// The block-device back end on real block devices: loop devices over image
// files, of 512- and 4,096-byte logical blocks, read-only, larger than a
// diskette, and given another file while open (a change of disk). Needs
// root; skipped only where losetup can't make a loop device.
#include "tests/support/loop_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

#include "drives/block_device_backend.h"
#include "drives/drive_binding.h"
#include "tests/support/drive_test.h"
#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::LoopDevice;
using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

#define LOOP_OR_SKIP(loop) \
  if ((loop).device().empty()) GTEST_SKIP() << "losetup can't make a loop device here"

using LoopDeviceTest = testing_support::DriveTest;

TEST_F(LoopDeviceTest, TrackSidesAndSectorsOnADiskOf512ByteBlocks) {
  WriteFile(dir / "disk.img", PatternDisk(1));
  LoopDevice loop(dir / "disk.img", {});
  LOOP_OR_SKIP(loop);
  const auto backend = MakeDriveBackend(loop.device(), Access::kReadWrite);
  ASSERT_NE(dynamic_cast<BlockDeviceBackend*>(backend.get()), nullptr);
  ASSERT_EQ(backend->Read(1, 40, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(40, 1, 1));
  ASSERT_EQ(backend->ReadSector(0, 2, 7, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(512), PatternTrackSide(2, 0, 1).substr(6 * 512, 512));
  EXPECT_EQ(backend->ReadUnit(0, 2, 7), (SectorRange{4 * 18 + 6, 4 * 18 + 6}));
  Fill(PatternTrackSide(9, 0, 2));
  ASSERT_EQ(backend->Write(0, 9, buffer.data()), kStatusOk);
  ASSERT_EQ(backend->Verify(0, 9), kStatusOk);
  EXPECT_EQ(backend->Reseek(0, 9), kStatusOk);
  EXPECT_EQ(backend->MediumSize(), 1474560u);
  std::string expected = PatternDisk(1);
  expected.replace(18 * 9216, 9216, PatternTrackSide(9, 0, 2));
  EXPECT_TRUE(ReadFile(dir / "disk.img") == expected);
}

// A disk of 4,096-byte blocks: a track side starts and ends inside blocks,
// a sector read reads the block that holds it, and the sectors of that
// block fail together.
TEST_F(LoopDeviceTest, ADiskOfLargerBlocksMovesWholeBlocks) {
  WriteFile(dir / "disk.img", PatternDisk(3));
  LoopDevice loop(dir / "disk.img", {"--sector-size", "4096"});
  LOOP_OR_SKIP(loop);
  BlockDeviceBackend backend(loop.device(), Access::kReadWrite);
  ASSERT_EQ(backend.Read(1, 0, buffer.data()), kStatusOk) << "bytes 9216-18431: blocks 2-4";
  EXPECT_EQ(Buffer(), PatternTrackSide(0, 1, 3));
  ASSERT_EQ(backend.ReadSector(1, 0, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(512), PatternTrackSide(0, 1, 3).substr(0, 512));
  // Sector 18 of cylinder 0 head 0 is disk sector 17: block 2 holds disk
  // sectors 16 to 23, the last two of head 0 and the first six of head 1.
  EXPECT_EQ(backend.ReadUnit(0, 0, 18), (SectorRange{16, 23}));
  EXPECT_EQ(backend.ReadUnit(1, 0, 6), (SectorRange{16, 23}));
  EXPECT_EQ(backend.ReadUnit(1, 79, 18), (SectorRange{2872, 2879}));

  Fill(PatternTrackSide(0, 1, 4));
  ASSERT_EQ(backend.Write(1, 0, buffer.data()), kStatusOk);
  ASSERT_EQ(backend.Verify(1, 0), kStatusOk);
  std::string expected = PatternDisk(3);
  expected.replace(9216, 9216, PatternTrackSide(0, 1, 4));
  EXPECT_TRUE(ReadFile(dir / "disk.img") == expected) << "the neighbours in the blocks are kept";
}

TEST_F(LoopDeviceTest, ALargerDiskIsReadButNotWritten) {
  const std::string bytes = testing_support::PatternBytes(10 << 20, 4);
  WriteFile(dir / "big.img", bytes);
  LoopDevice loop(dir / "big.img", {});
  LOOP_OR_SKIP(loop);
  BlockDeviceBackend backend(loop.device(), Access::kReadWrite);
  ASSERT_EQ(backend.Read(1, 79, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), bytes.substr(159 * 9216, 9216));
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusMediumTooLarge);
  EXPECT_EQ(backend.MediumSize(), 10u << 20);
  EXPECT_TRUE(ReadFile(dir / "big.img") == bytes);
}

TEST_F(LoopDeviceTest, AnotherDiskIsAChangeUnlessItCameWhenAskedFor) {
  WriteFile(dir / "one.img", PatternDisk(1));
  WriteFile(dir / "two.img", PatternDisk(2));
  WriteFile(dir / "three.img", PatternDisk(3));
  LoopDevice loop(dir / "one.img", {"--read-only"});
  LOOP_OR_SKIP(loop);
  BlockDeviceBackend backend(loop.device(), Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  ASSERT_TRUE(loop.SwapDisk(dir / "two.img"));
  EXPECT_EQ(backend.Read(0, 1, buffer.data()), kStatusDiskChanged);
  ASSERT_EQ(backend.Read(0, 1, buffer.data()), kStatusOk) << "the new disk from then on";
  EXPECT_EQ(Buffer(), PatternTrackSide(1, 0, 2));

  ASSERT_TRUE(loop.SwapDisk(dir / "three.img"));
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 2, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(2, 0, 3));
}

// What a batch without a prompt sees of a USB drive: the disk it read,
// another disk (the kernel's count of changes), no disk at the path (the
// drive gone, as an empty one can't be opened), and a disk again. Looking
// leaves the change for the next request to report.
TEST_F(LoopDeviceTest, LookingAtTheDriveSeesAnotherDiskAndAnEmptyDrive) {
  WriteFile(dir / "one.img", PatternDisk(1));
  WriteFile(dir / "two.img", PatternDisk(2));
  LoopDevice loop(dir / "one.img", {"--read-only"});
  LOOP_OR_SKIP(loop);
  const std::string drive = dir / "drive";
  ASSERT_EQ(::symlink(loop.device().c_str(), drive.c_str()), 0);
  BlockDeviceBackend backend(drive, Access::kReadOnly);
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kSame) << "before any request: nothing to compare";
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kSame);

  ASSERT_TRUE(loop.SwapDisk(dir / "two.img"));
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kChanged);
  EXPECT_EQ(backend.Read(0, 1, buffer.data()), kStatusDiskChanged);
  ASSERT_EQ(backend.Read(0, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kSame);

  ASSERT_EQ(::unlink(drive.c_str()), 0);
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kNone);
  ASSERT_EQ(::symlink(loop.device().c_str(), drive.c_str()), 0);
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kChanged) << "the same disk, but put in again";
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 2, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(2, 0, 2));
  EXPECT_EQ(backend.LookAtMedium(), MediumSeen::kSame);
}

}  // namespace
}  // namespace drives
