#include "splitter/block_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "splitter/join.h"
#include "splitter/split.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace splitter {
namespace {

using testing_support::PatternBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TestConsole;
using testing_support::WriteFile;

constexpr std::int32_t kBlock = 300;

// The source SOURCE and the destination COPY in one directory, both open,
// the source at `start`, with a buffer of kBlock bytes.
class CopyFixture : public ::testing::Test {
 protected:
  void Open(std::size_t source_size, off_t start = 0) {
    source_ = PatternBytes(source_size);
    WriteFile(dir_ / "SOURCE", source_);
    settings_.buffersize = kBlock;
    ASSERT_TRUE(AllocateBuffer(settings_));
    ASSERT_TRUE(settings_.input.Open(dir_ / "SOURCE"));
    ASSERT_EQ(settings_.output.Create(dir_ / "COPY", {}), common::OutputStatus::kOpen);
    ASSERT_EQ(lseek(settings_.input.Descriptor(), start, SEEK_SET), start);
  }
  // Copies `size` bytes as blocks and a rest, as a split or join asks.
  Outcome Copy(std::int64_t size) { return CopyBlocks(settings_, size / kBlock, size % kBlock); }
  off_t InputPosition() const { return lseek(settings_.input.Descriptor(), 0, SEEK_CUR); }
  std::string Copied() {
    settings_.output.Close();
    return ReadFile(dir_ / "COPY");
  }

  TempDir dir_;
  std::string source_;
  Settings settings_;
};

TEST_F(CopyFixture, KernelCopiesTheWholeRequestAndMovesBothPositionsOn) {
  Open(5000, 1000);
  std::vector<std::size_t> asked;
  std::vector<std::int64_t> copied;
  settings_.kernel_copy = [&](int from, int to, std::size_t size) {
    asked.push_back(size);
    copied.push_back(CopyFileRange(from, to, size));
    return copied.back();
  };
  ASSERT_TRUE(Copy(2 * kBlock + 77).ok());
  EXPECT_EQ(InputPosition(), 1000 + 2 * kBlock + 77);
  // The next part goes on where this one ended, as in a split.
  ASSERT_TRUE(Copy(1000).ok());
  EXPECT_EQ(InputPosition(), 1000 + 2 * kBlock + 77 + 1000);
  EXPECT_EQ(Copied(), source_.substr(1000, 2 * kBlock + 77 + 1000));
  // Two regular files on one file system: the kernel took each whole.
  EXPECT_EQ(asked, (std::vector<std::size_t>{2 * kBlock + 77, 1000}));
  EXPECT_EQ(copied, (std::vector<std::int64_t>{2 * kBlock + 77, 1000}));
}

// The kernel copies nothing or refuses: the buffer moves every byte, and
// the kernel is asked once per copy.
TEST_F(CopyFixture, BufferTakesOverWhereTheKernelCanNot) {
  for (std::int64_t answer : {0, -EXDEV, -EINVAL, -ENOSYS, -EOPNOTSUPP, -EIO}) {
    SCOPED_TRACE("answer " + std::to_string(answer));
    Open(5000, 123);
    int calls = 0;
    settings_.kernel_copy = [&](int, int, std::size_t) { return ++calls, answer; };
    ASSERT_TRUE(Copy(4000).ok());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(InputPosition(), 4123);
    EXPECT_EQ(Copied(), source_.substr(123, 4000));
  }
}

TEST_F(CopyFixture, BufferTakesWhatAShortKernelCopyLeaves) {
  Open(5000);
  int calls = 0;
  // 1000 bytes, an interruption, 1 byte, then a refusal.
  settings_.kernel_copy = [&](int from, int to, std::size_t size) -> std::int64_t {
    switch (calls++) {
      case 0:
        return CopyFileRange(from, to, std::min<std::size_t>(size, 1000));
      case 1:
        return -EINTR;
      case 2:
        return CopyFileRange(from, to, 1);
      default:
        return -EXDEV;
    }
  };
  ASSERT_TRUE(Copy(4321).ok());
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(InputPosition(), 4321);
  EXPECT_EQ(Copied(), source_.substr(0, 4321));
}

// What the kernel reports of the destination is reported as a failed write.
TEST_F(CopyFixture, DestinationFailuresOfTheKernelAreWriteErrors) {
  const std::pair<int, std::string> cases[] = {{ENOSPC, "No space left on device"},
                                               {EFBIG, "File too large"},
                                               {EDQUOT, "Disk quota exceeded"}};
  for (const auto& [error, reason] : cases) {
    Open(5000);
    settings_.kernel_copy = [&](int, int, std::size_t) {
      return -static_cast<std::int64_t>(error);
    };
    const Outcome outcome = Copy(4000);
    EXPECT_EQ(outcome.status, common::kExitFailed);
    EXPECT_EQ(outcome.message, "\n Write error on " + (dir_ / "COPY") + ": " + reason + "\n");
    EXPECT_EQ(InputPosition(), 0);
  }
}

// A kernel copy that could not put the source back where it left off ends
// the copy: the buffer would go on from the wrong bytes.
TEST_F(CopyFixture, SourceLeftOutOfPlaceIsAReadError) {
  Open(5000);
  settings_.kernel_copy = [](int, int, std::size_t) { return std::int64_t{-ESPIPE}; };
  const Outcome outcome = Copy(4000);
  EXPECT_EQ(outcome.status, common::kExitFailed);
  EXPECT_EQ(outcome.message, "\n Read error on " + (dir_ / "SOURCE") + ": Illegal seek\n");
  EXPECT_EQ(Copied(), "");
}

// A source shorter than its measured size: the same report whether the
// kernel or the buffer finds it.
TEST_F(CopyFixture, SourceThatEndsEarlyIsReportedAlike) {
  for (bool kernel : {true, false}) {
    Open(3000);
    if (!kernel) settings_.kernel_copy = nullptr;
    const Outcome outcome = Copy(5000);
    EXPECT_EQ(outcome.message, "\n Read error on " + (dir_ / "SOURCE") + ": the file ends early\n");
    EXPECT_EQ(Copied(), source_);
  }
}

// The kernel is asked for each part whole, as it is measured or cut.
TEST(KernelCopyRequestTest, SplitAndJoinAskForWholeParts) {
  TempDir dir;
  const std::string source = PatternBytes(2500);
  WriteFile(dir / "IN", source);
  std::vector<std::size_t> asked;
  const auto record = [&asked](int from, int to, std::size_t size) {
    asked.push_back(size);
    return CopyFileRange(from, to, size);
  };
  for (const char mode : {'S', 'J'}) {
    asked.clear();
    Settings settings;
    settings.disksize = 1000;
    settings.buffersize = kBlock;
    settings.prompt = false;
    settings.inputname_org = dir / "IN";
    settings.outputname = dir / "SET";
    settings.inputname = dir / "SET";
    settings.outputname_org = dir / "JOINED";
    settings.kernel_copy = record;
    ASSERT_TRUE(AllocateBuffer(settings));
    TestConsole test;
    ASSERT_TRUE(
        (mode == 'S' ? Split(settings, test.console()) : Join(settings, test.console())).ok());
    EXPECT_EQ(asked, (std::vector<std::size_t>{1000, 1000, 500})) << mode;
  }
  EXPECT_EQ(ReadFile(dir / "JOINED"), source);
}

}  // namespace
}  // namespace splitter
