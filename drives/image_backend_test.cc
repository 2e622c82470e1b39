#include "drives/image_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "tests/support/files.h"

namespace trakkel {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct ImageBackendTest : ::testing::Test {
  std::string Side(const std::array<std::uint8_t, 9216>& side) {
    return std::string(side.begin(), side.end());
  }
  testing_support::TempDir dir;
  std::string medium = dir / "disk.img";
  std::array<std::uint8_t, 9216> buffer{};
};

TEST_F(ImageBackendTest, ReadsEachTrackSideAtItsOffset) {
  WriteFile(medium, PatternDisk());
  ImageBackend backend(medium, Access::kReadOnly);
  for (auto [head, cylinder] : {std::pair{0, 0}, {1, 0}, {0, 41}, {1, 79}}) {
    ASSERT_EQ(backend.Read(head, cylinder, buffer.data()), kStatusOk);
    EXPECT_EQ(Side(buffer), PatternTrackSide(cylinder, head));
  }
}

TEST_F(ImageBackendTest, StatusBytesOfTheMedium) {
  WriteFile(medium, PatternDisk().substr(0, 40 * 18432));
  ImageBackend backend(medium, Access::kReadOnly);
  EXPECT_EQ(backend.Read(1, 39, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.Read(0, 40, buffer.data()), kStatusSectorNotFound);
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusWriteProtected) << "mode R never writes";

  ImageBackend missing(dir / "nothing-here", Access::kReadWrite);
  EXPECT_EQ(missing.Read(0, 0, buffer.data()), kStatusNotReady);
  EXPECT_EQ(missing.Write(0, 0, buffer.data()), kStatusNotReady);
}

TEST_F(ImageBackendTest, WritesReachTheFileAndVerifyLeavesTheBufferAlone) {
  WriteFile(medium, std::string(1474560, '\0'));
  ImageBackend backend(medium, Access::kReadWrite);
  const std::string side = PatternTrackSide(12, 1);
  std::copy(side.begin(), side.end(), buffer.begin());
  ASSERT_EQ(backend.Write(1, 12, buffer.data()), kStatusOk);
  buffer.fill(0x55);
  ASSERT_EQ(backend.Verify(1, 12), kStatusOk);
  EXPECT_EQ(Side(buffer), std::string(9216, 0x55));
  EXPECT_EQ(ReadFile(medium).substr((12 * 2 + 1) * 9216, 9216), side);
}

TEST_F(ImageBackendTest, FileWithoutWriteBitsIsWriteProtected) {
  const std::string disk = PatternDisk();
  WriteFile(medium, disk);
  ASSERT_EQ(chmod(medium.c_str(), 0444), 0);
  ImageBackend backend(medium, Access::kReadWrite);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusWriteProtected);
  EXPECT_EQ(ReadFile(medium), disk);
}

TEST_F(ImageBackendTest, AnotherFileAtThePathIsAChangedDisk) {
  WriteFile(medium, PatternDisk(1));
  ImageBackend backend(medium, Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  WriteFile(dir / "other.img", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other.img").c_str(), medium.c_str()), 0);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusDiskChanged);
  ASSERT_EQ(backend.Read(0, 3, buffer.data()), kStatusOk) << "the new disk reads after that";
  EXPECT_EQ(Side(buffer), PatternTrackSide(3, 0, 2));
  ASSERT_EQ(std::remove(medium.c_str()), 0);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusNotReady);
}

}  // namespace
}  // namespace trakkel
