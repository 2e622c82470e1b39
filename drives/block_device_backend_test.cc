#include "drives/block_device_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <cerrno>

#include "drives/drive_binding.h"
#include "drives/floppy_backend.h"
#include "drives/drive_backend.h"
#include "tests/support/files.h"

namespace trakkel {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

TEST(StatusOfDeviceError, WhatEachErrorOfTheDriverMeans) {
  struct Case {
    int error, command;
    std::uint8_t status;
  } cases[] = {
      {ENXIO, kRead, kStatusNotReady},       // no disk (floppy driver)
      {ENODEV, kRead, kStatusNotReady},      // no such drive
      {ENOMEDIUM, kWrite, kStatusNotReady},  // no disk (USB drive)
      {ENOENT, kRead, kStatusNotReady},      // no device node
      {EROFS, kWrite, kStatusWriteProtected},
      {EIO, kRead, kStatusBadCrc},
      {EIO, kVerify, kStatusBadCrc},
      {EIO, kWrite, kStatusControllerFailure},
      {kEndOfMedium, kRead, kStatusSectorNotFound},
      {EACCES, kRead, kStatusControllerFailure},  // the user may not open the drive
      {EINVAL, kRead, kStatusControllerFailure},
      {EBUSY, kWrite, kStatusControllerFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusOfDeviceError(c.error, c.command), c.status)
        << "errno " << c.error << " command " << c.command;
  }
}

TEST(BlockSideOffset, TheLayoutOfA144MbDiskOnAMediumLargeEnough) {
  EXPECT_EQ(BlockSideOffset(1474560, 0, 0), 0);
  EXPECT_EQ(BlockSideOffset(1474560, 1, 79), 1474560 - 9216);
  EXPECT_EQ(BlockSideOffset(1ull << 33, 1, 3), 7 * 9216) << "a larger medium: its first 1.44 MB";
  EXPECT_EQ(BlockSideOffset(737280, 0, 0), std::nullopt) << "a 720 KB disk has another layout";
  EXPECT_EQ(BlockSideOffset(1474559, 0, 0), std::nullopt);
  EXPECT_EQ(BlockSideOffset(0, 0, 0), std::nullopt);
}

// The same transfers serve regular files, which take no direct I/O on every
// file system: that is the buffered fallback.
struct DeviceMediumTest : ::testing::Test {
  testing_support::TempDir dir;
  std::string path = dir / "medium";
  std::array<std::uint8_t, 9216> buffer{};
  std::string Buffer() const { return std::string(buffer.begin(), buffer.end()); }
};

TEST_F(DeviceMediumTest, ReadsAndWritesWholeTrackSidesAtTheirOffsets) {
  WriteFile(path, PatternDisk());
  DeviceMedium medium;
  ASSERT_EQ(medium.Open(path, Access::kReadWrite), 0);
  EXPECT_TRUE(medium.writable());
  ASSERT_EQ(medium.ReadSide(41 * 9216, buffer.data()), 0);
  EXPECT_EQ(Buffer(), PatternTrackSide(20, 1));

  const std::string side = PatternTrackSide(3, 0, 7);
  std::copy(side.begin(), side.end(), buffer.begin());
  ASSERT_EQ(medium.WriteSide(9216, buffer.data()), 0);
  EXPECT_EQ(Buffer(), side) << "the caller's buffer is not changed";
  medium.DropCache(9216);
  buffer.fill(0x55);
  ASSERT_EQ(medium.ReadSide(9216, nullptr), 0);
  EXPECT_EQ(Buffer(), std::string(9216, 0x55)) << "a read into the medium's own buffer";
  EXPECT_EQ(ReadFile(path).substr(9216, 9216), side);
  EXPECT_EQ(ReadFile(path).size(), 1474560u);
}

TEST_F(DeviceMediumTest, EndOfMediumAndFailedOpens) {
  WriteFile(path, PatternDisk().substr(0, 10000));
  DeviceMedium medium;
  ASSERT_EQ(medium.Open(path, Access::kReadOnly), 0);
  EXPECT_FALSE(medium.writable());
  EXPECT_EQ(medium.ReadSide(9216, buffer.data()), kEndOfMedium) << "784 bytes, not a side";
  EXPECT_EQ(medium.ReadSide(20 * 9216, buffer.data()), kEndOfMedium);
  EXPECT_EQ(medium.WriteSide(0, buffer.data()), EBADF) << "opened for reading";
  medium.Close();
  EXPECT_FALSE(medium.is_open());
  EXPECT_EQ(medium.Open(dir / "missing", Access::kReadOnly), ENOENT);
}

TEST(BlockDeviceBackend, NoDeviceIsNotReadyAndARegularFileNoBlockDevice) {
  BlockDeviceBackend missing("/nonexistent/sdz", Access::kReadOnly);
  std::array<std::uint8_t, 9216> buffer{};
  EXPECT_EQ(missing.Read(0, 0, buffer.data()), kStatusNotReady);

  testing_support::TempDir dir;
  WriteFile(dir / "file", PatternDisk());
  BlockDeviceBackend file(dir / "file", Access::kReadOnly);
  EXPECT_EQ(file.Read(0, 0, buffer.data()), kStatusControllerFailure) << "it has no device size";
}

// Device nodes for the binding, made where the test may make them (root).
TEST(MakeDriveBackend, ChoosesTheBackEndByWhatStandsAtThePath) {
  testing_support::TempDir dir;
  WriteFile(dir / "disk.img", PatternDisk());
  const auto node = [&](const std::string& name, unsigned major, unsigned minor) {
    return ::mknod((dir / name).c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;
  };
  if (!node("fd0", 2, 0) || !node("fd0u1440", 2, 28) || !node("sda", 8, 0)) {
    GTEST_SKIP() << "cannot make device nodes here";
  }
  const auto kind = [&](const std::string& name) -> std::string {
    const auto backend = MakeDriveBackend(dir / name, Access::kReadOnly);
    if (dynamic_cast<FloppyBackend*>(backend.get())) return "floppy";
    if (dynamic_cast<BlockDeviceBackend*>(backend.get())) return "block";
    if (dynamic_cast<ImageBackend*>(backend.get())) return "image";
    return "?";
  };
  EXPECT_EQ(kind("fd0"), "floppy");
  EXPECT_EQ(kind("fd0u1440"), "floppy");
  EXPECT_EQ(kind("sda"), "block");
  EXPECT_EQ(kind("disk.img"), "image");
  EXPECT_EQ(kind("not-there-yet"), "image");
}

}  // namespace
}  // namespace trakkel
