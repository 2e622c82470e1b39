#include "drives/block_device_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "drives/drive_backend.h"
#include "tests/support/drive_test.h"
#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The back end on regular files, which stand in for a device here; real
// devices are loop devices in loop_device_test. What every back end does
// alike: drive_backend_contract_test.cc.
struct BlockDeviceBackendTest : testing_support::DriveTest {
  std::string path = dir / "disk";
};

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

#ifdef _WIN32
// Windows puts no file at the name of an open one: a medium is swapped at
// the path once the back end has let go of it, when the user is asked.
TEST_F(BlockDeviceBackendTest, AMediumSwappedWhileAskedForIsTheRunsDisk) {
  WriteFile(path, PatternDisk(1));
  BlockDeviceBackend backend(path, Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  backend.LetGoOfMedium();
  WriteFile(dir / "other", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other").c_str(), path.c_str()), 0);
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(1, 0, 2));
}
#endif

}  // namespace
}  // namespace drives
