/*
 * Runs DeviceMedium against files in a temporary directory: whole track sides and single sectors
 * are read and written at their offsets, then a short file, a missing path and the rounding to
 * blocks are tried. The tests that transfer data write their file before opening it.
 */
#include "drives/device_medium.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The same transfers serve regular files, which report no block size and
// take no direct I/O on every file system: 512-byte units, buffered. The
// larger blocks of a device are shown on loop devices (loop_device_test).
struct DeviceMediumTest : ::testing::Test {
  testing_support::TempDir dir;
  std::string path = dir / "medium";
  std::array<std::uint8_t, 9216> buffer{};
  std::string Buffer(std::size_t size = 9216) const {
    return std::string(buffer.begin(), buffer.begin() + static_cast<long>(size));
  }
};

TEST_F(DeviceMediumTest, ReadsAndWritesTrackSidesAndSectorsAtTheirOffsets) {
  WriteFile(path, PatternDisk());
  DeviceMedium medium;
  ASSERT_EQ(medium.Open(path, Access::kReadWrite), 0);
  EXPECT_TRUE(medium.writable());
  EXPECT_EQ(medium.block_size(), 512u);
  // Track side 41 is cylinder 20, head 1 (20 * 2 + 1).
  ASSERT_EQ(medium.Read(41 * 9216, buffer.data(), 9216), 0);
  EXPECT_EQ(Buffer(), PatternTrackSide(20, 1));
  ASSERT_EQ(medium.Read(41 * 9216 + 17 * 512, buffer.data(), 512), 0);
  EXPECT_EQ(Buffer(512), PatternTrackSide(20, 1).substr(17 * 512));

  // Byte 9,216 is cylinder 0, head 1; the pattern of another track side goes there, so the old
  // contents can't pass for the new.
  const std::string side = PatternTrackSide(3, 0, 7);
  std::copy(side.begin(), side.end(), buffer.begin());
  ASSERT_EQ(medium.Write(9216, buffer.data(), 9216), 0);
  EXPECT_EQ(Buffer(), side) << "the caller's buffer is not changed";
  medium.DropCache(9216, 9216);
  // A known fill, so that bytes copied out by the read with a null target would show.
  buffer.fill(0x55);
  ASSERT_EQ(medium.Read(9216, nullptr, 9216), 0);
  EXPECT_EQ(Buffer(), std::string(9216, 0x55)) << "a read into the medium's own buffer";
  EXPECT_EQ(ReadFile(path).substr(9216, 9216), side);
  EXPECT_EQ(ReadFile(path).size(), 1474560u);
}

TEST_F(DeviceMediumTest, EndOfMediumAndFailedOpens) {
  WriteFile(path, PatternDisk().substr(0, 10000));
  DeviceMedium medium;
  ASSERT_EQ(medium.Open(path, Access::kReadOnly), 0);
  EXPECT_FALSE(medium.writable());
  EXPECT_EQ(medium.open_step(), Step::kOpenForReading);
  // 10,000 - 9,216 leaves 784 bytes: one whole sector and 272 bytes of the next.
  EXPECT_EQ(medium.Read(9216, buffer.data(), 9216), kEndOfMedium) << "784 bytes, not a side";
  EXPECT_EQ(medium.Read(20 * 9216, buffer.data(), 9216), kEndOfMedium);
  EXPECT_EQ(medium.Read(9216, buffer.data(), 512), 0) << "a sector that is there";
  // The range is whole blocks, so no read comes first and the write itself fails.
  EXPECT_EQ(medium.Write(0, buffer.data(), 9216), EBADF) << "opened for reading";
  medium.Close();
  EXPECT_FALSE(medium.is_open());
  EXPECT_EQ(medium.Open(dir / "missing", Access::kReadOnly), ENOENT);
  // ENOENT is no refusal of writing, so no second open for reading is tried.
  EXPECT_EQ(medium.Open(dir / "missing", Access::kReadWrite), ENOENT);
  EXPECT_EQ(medium.open_step(), Step::kOpenForWriting);
}

// Needs no open medium: the block size starts at 512.
TEST_F(DeviceMediumTest, CoveringBlocksOfTheDefaultSize) {
  DeviceMedium medium;
  const ByteSpan sector = medium.Covering(9216 + 512, 512);
  EXPECT_EQ(sector.begin, 9216 + 512);
  EXPECT_EQ(sector.end, 9216 + 1024);
  // The end is 100 + 9,216 = 9,316, rounded up to 19 * 512 = 9,728.
  const ByteSpan odd = medium.Covering(100, 9216);
  EXPECT_EQ(odd.begin, 0);
  EXPECT_EQ(odd.end, 9728);
}

}  // namespace
}  // namespace drives
