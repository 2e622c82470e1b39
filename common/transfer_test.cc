/*
 * Tests the transfer functions on a real ten-byte file that is made anew for each test. Between
 * them the cases reach the three ways a transfer can end: complete, stopped and failed.
 */
#include "common/transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::TempDir;

// A file of "0123456789", open for reading and writing.
class TransferTest : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::WriteFile(dir_ / "file", "0123456789");
    fd_ = ::open((dir_ / "file").c_str(), O_RDWR);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  TempDir dir_;
  int fd_ = -1;
};

TEST_F(TransferTest, ReadsStopAtTheEndWithWhatCame) {
  char buffer[16] = {};
  const Transfer whole = ReadAll(fd_, buffer, 4);
  EXPECT_TRUE(whole.Complete());
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Asks for 16 bytes where 6 are left, so a short read is followed by one that returns nothing.
  const Transfer rest = ReadAll(fd_, buffer, sizeof buffer);
  EXPECT_TRUE(rest.Stopped());
  EXPECT_FALSE(rest.Failed());
  EXPECT_EQ(rest.done, 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
}

TEST_F(TransferTest, OffsetsLeaveThePositionAlone) {
  char buffer[4] = {};
  EXPECT_TRUE(WriteAllAt(fd_, 8, "ab", 2).Complete());
  // Two bytes remain from offset 8 of ten, so a request for four stops after the two just written.
  const Transfer beyond = ReadAllAt(fd_, 8, buffer, 4);
  EXPECT_TRUE(beyond.Stopped());
  EXPECT_EQ(std::string(buffer, beyond.done), "ab");
  EXPECT_TRUE(ReadAll(fd_, buffer, 2).Complete());
  EXPECT_EQ(std::string(buffer, 2), "01") << "read from the start: the position never moved";
}

TEST_F(TransferTest, AFailedCallKeepsItsErrno) {
  char buffer[4];
  const Transfer bad = ReadAll(-1, buffer, sizeof buffer);
  EXPECT_TRUE(bad.Failed());
  EXPECT_EQ(bad.error, EBADF);
  EXPECT_FALSE(bad.Stopped());
  // On Linux this device refuses writes with ENOSPC, which gives a full disk without filling one.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const Transfer no_space = WriteAllAt(full, 0, "x", 1);
  ::close(full);
  EXPECT_EQ(no_space.error, ENOSPC);
}

TEST_F(TransferTest, NothingAskedIsComplete) {
  EXPECT_TRUE(WriteAll(fd_, "", 0).Complete());
  // With no bytes asked for, neither the null buffer nor the offset past the end is ever used.
  EXPECT_TRUE(ReadAllAt(fd_, 100, nullptr, 0).Complete());
}

}  // namespace
}  // namespace common
