#include "drives/block_device_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "drives/drive_backend.h"
#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The back end on regular files, which stand in for a device here; real
// devices are loop devices in loop_device_test.
struct BlockDeviceBackendTest : ::testing::Test {
  testing_support::TempDir dir;
  std::string path = dir / "disk";
  std::array<std::uint8_t, 9216> buffer{};
  std::string Buffer() const { return std::string(buffer.begin(), buffer.end()); }
};

TEST_F(BlockDeviceBackendTest, NoDeviceIsNotReady) {
  BlockDeviceBackend missing("/nonexistent/sdz", Access::kReadOnly);
  EXPECT_EQ(missing.Read(0, 0, buffer.data()), kStatusNotReady);
  EXPECT_EQ(missing.ReadSector(0, 0, 1, buffer.data()), kStatusNotReady);
  BlockDeviceBackend missing_w("/nonexistent/sdz", Access::kReadWrite);
  EXPECT_EQ(missing_w.Write(0, 0, buffer.data()), kStatusNotReady);
}

TEST_F(BlockDeviceBackendTest, ReadsWritesAndVerifiesTrackSidesAndSectors) {
  WriteFile(path, PatternDisk());
  BlockDeviceBackend backend(path, Access::kReadWrite);
  ASSERT_EQ(backend.Read(1, 79, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(79, 1));
  ASSERT_EQ(backend.ReadSector(0, 41, 18, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer().substr(0, 512), PatternTrackSide(41, 0).substr(17 * 512));
  EXPECT_EQ(backend.ReadUnit(0, 41, 18), (SectorRange{82 * 18 + 17, 82 * 18 + 17}));

  const std::string side = PatternTrackSide(6, 1, 3);
  std::copy(side.begin(), side.end(), buffer.begin());
  ASSERT_EQ(backend.Write(1, 6, buffer.data()), kStatusOk);
  ASSERT_EQ(backend.Verify(1, 6), kStatusOk);
  EXPECT_EQ(Buffer(), side);
  EXPECT_EQ(backend.Reseek(1, 6), kStatusOk);
  EXPECT_EQ(ReadFile(path).substr(13 * 9216, 9216), side);
}

TEST_F(BlockDeviceBackendTest, AMediumOfAnotherSize) {
  const std::string small = PatternDisk().substr(0, 737280);
  WriteFile(path, small);
  BlockDeviceBackend backend(path, Access::kReadWrite);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusSectorNotFound) << "another format";
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusSectorNotFound);
  EXPECT_EQ(backend.MediumSize(), 737280u);
  EXPECT_TRUE(ReadFile(path) == small);

  const std::string large = PatternDisk() + PatternDisk(1);
  WriteFile(path, large);
  BlockDeviceBackend larger(path, Access::kReadWrite);
  ASSERT_EQ(larger.Read(1, 79, buffer.data()), kStatusOk) << "its first 1.44 MB read";
  EXPECT_EQ(Buffer(), PatternTrackSide(79, 1));
  EXPECT_EQ(larger.Write(0, 0, buffer.data()), kStatusMediumTooLarge);
  EXPECT_EQ(larger.MediumSize(), 2 * 1474560u);
  EXPECT_TRUE(ReadFile(path) == large);
}

TEST_F(BlockDeviceBackendTest, AnotherMediumAtThePathIsAChangedDiskUnlessAskedFor) {
  WriteFile(path, PatternDisk(1));
  BlockDeviceBackend backend(path, Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  WriteFile(dir / "other", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other").c_str(), path.c_str()), 0);
  EXPECT_EQ(backend.Read(0, 1, buffer.data()), kStatusDiskChanged);
  ASSERT_EQ(backend.Read(0, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(1, 0, 2));

  WriteFile(dir / "third", PatternDisk(3));
  ASSERT_EQ(std::rename((dir / "third").c_str(), path.c_str()), 0);
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 2, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(2, 0, 3));
}

}  // namespace
}  // namespace drives
