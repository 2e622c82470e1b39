#include "splitter/kernel_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "common/file_io.h"
#include "tests/support/files.h"

namespace splitter {
namespace {

using testing_support::PatternBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// More than one pipe's worth, and not a multiple of a page.
constexpr std::size_t kSourceSize = (std::size_t{3} << 20) + 4321;

struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  off_t Position() const { return ::lseek(fd, 0, SEEK_CUR); }
  int fd;
};

// A source in the build's directory, opened at `start`.
class KernelCopyTest : public ::testing::Test {
 protected:
  KernelCopyTest() : source_bytes_(PatternBytes(kSourceSize)) {
    WriteFile(here_ / "SOURCE", source_bytes_);
  }
  Descriptor Source(off_t start) {
    Descriptor source(::open((here_ / "SOURCE").c_str(), O_RDONLY));
    EXPECT_EQ(::lseek(source.fd, start, SEEK_SET), start);
    return source;
  }
  // A destination holding `lead`, its position just past it.
  static Descriptor Destination(const std::string& path, const std::string& lead) {
    WriteFile(path, lead);
    Descriptor destination(::open(path.c_str(), O_WRONLY));
    EXPECT_EQ(::lseek(destination.fd, 0, SEEK_END), static_cast<off_t>(lead.size()));
    return destination;
  }

  TempDir here_;
  TempDir shm_{"/dev/shm"};
  std::string source_bytes_;
};

// Both copies, to a file beside the source and to one on tmpfs: the count
// asked is copied from the source's position to the destination's, both
// positions move on by it, and a copy past the end stops there.
TEST_F(KernelCopyTest, CopiesFromPositionToPositionOnOneOrTwoFileSystems) {
  PipeCopy pipe;
  const std::pair<std::string, std::function<std::int64_t(int, int, std::size_t)>> copies[] = {
      {"pipe", std::ref(pipe)}, {"default", DefaultKernelCopy()}};
  for (const auto& [name, copy] : copies) {
    for (const std::string& path : {here_ / "COPY", shm_ / "COPY"}) {
      SCOPED_TRACE(name + " to " + path);
      Descriptor source = Source(1000);
      Descriptor destination = Destination(path, "lead");
      const std::size_t size = (std::size_t{2} << 20) + 77;
      std::int64_t copied = 0;
      while (copied < static_cast<std::int64_t>(size)) {
        const std::int64_t step = copy(source.fd, destination.fd, size - copied);
        ASSERT_GT(step, 0);
        copied += step;
      }
      EXPECT_EQ(source.Position(), static_cast<off_t>(1000 + size));
      EXPECT_EQ(destination.Position(), static_cast<off_t>(4 + size));
      // Past the end: what is left, then nothing.
      const std::size_t left = kSourceSize - 1000 - size;
      EXPECT_EQ(copy(source.fd, destination.fd, left + 5000), static_cast<std::int64_t>(left));
      EXPECT_EQ(copy(source.fd, destination.fd, 5000), 0);
      EXPECT_EQ(ReadFile(path), "lead" + source_bytes_.substr(1000));
    }
  }
}

// A destination that takes nothing: the error, the source's position as it
// was, and the bytes already taken out of the source for it are not
// written anywhere later.
TEST_F(KernelCopyTest, DestinationThatRefusesLeavesTheSourceWhereItWas) {
  PipeCopy pipe;
  Descriptor source = Source(500);
  WriteFile(here_ / "READONLY", "");
  Descriptor read_only(::open((here_ / "READONLY").c_str(), O_RDONLY));
  EXPECT_EQ(pipe(source.fd, read_only.fd, 100000), -EBADF);
  EXPECT_EQ(source.Position(), 500);
  Descriptor destination = Destination(here_ / "COPY", "");
  EXPECT_EQ(pipe(source.fd, destination.fd, 1000), 1000);
  EXPECT_EQ(ReadFile(here_ / "COPY"), source_bytes_.substr(500, 1000));
}

// A destination that fills part-way (a file-size limit): the count it
// took, the source just past it; then the error, with the source still.
TEST_F(KernelCopyTest, DestinationThatFillsTakesTheCountItTook) {
  common::IgnoreFileSizeSignal();
  PipeCopy pipe;
  Descriptor source = Source(0);
  Descriptor destination = Destination(here_ / "COPY", "");
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  limit.rlim_cur = 150000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::int64_t first = pipe(source.fd, destination.fd, 2000000);
  const std::int64_t second = pipe(source.fd, destination.fd, 2000000);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(first, 150000);
  EXPECT_EQ(second, -EFBIG);
  EXPECT_EQ(source.Position(), 150000);
  EXPECT_EQ(ReadFile(here_ / "COPY"), source_bytes_.substr(0, 150000));
}

// Anything but two regular files is left to copy_file_range, which refuses
// it, so the buffer takes the bytes.
TEST_F(KernelCopyTest, DefaultLeavesOtherFilesToTheBuffer) {
  Descriptor source = Source(0);
  Descriptor null(::open("/dev/null", O_WRONLY));
  EXPECT_LE(DefaultKernelCopy()(source.fd, null.fd, 1000), 0);
  EXPECT_EQ(source.Position(), 0);
}

}  // namespace
}  // namespace splitter
