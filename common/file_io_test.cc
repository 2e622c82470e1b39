#include "common/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::TempDir;

TEST(FileIoTest, ShortReadAtTheEndIsReportedWithTheName) {
  TempDir dir;
  testing_support::WriteFile(dir / "part", "abc");
  InputFile in;
  ASSERT_TRUE(in.Open(dir / "part"));
  EXPECT_EQ(in.Size(), 3);
  char buffer[8];
  EXPECT_FALSE(in.ReadExactly(buffer, sizeof buffer));
  EXPECT_EQ(in.ErrorText(), "Read error on " + (dir / "part") + ": the file ends early");
}

TEST(FileIoTest, WriteBeyondAFileSizeLimitFailsWithTheName) {
  TempDir dir;
  const std::string path = dir / "out";
  // In a child, so the limit does not reach the test process.
  const pid_t pid = fork();
  if (pid == 0) {
    IgnoreFileSizeSignal();
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile out;
    if (out.Create(path, {}) != OutputStatus::kOpen) _exit(3);
    const std::string block(4096, 'x');
    const bool written = out.Write(block.data(), block.size());
    _exit(!written && out.ErrorText().rfind("Write error on " + path + ": ", 0) == 0 ? 0 : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// An output is compared with the kept files as opened, and emptied only
// after: a refused file keeps every byte.
TEST(FileIoTest, AnOutputThatIsAKeptFileIsRefusedWhole) {
  TempDir dir;
  testing_support::WriteFile(dir / "source", "precious");
  ASSERT_EQ(symlink("source", (dir / "link").c_str()), 0);
  KeptFiles kept;
  kept.AddPath(Kept::kInput, "source", dir / "source");
  OutputFile out;
  EXPECT_EQ(out.Create(dir / "link", kept), OutputStatus::kKept);
  EXPECT_EQ(out.Clash().name, "source");
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(testing_support::ReadFile(dir / "source"), "precious");

  testing_support::WriteFile(dir / "old", "old bytes");
  ASSERT_EQ(out.Open(dir / "old", kept), OutputStatus::kOpen);
  EXPECT_EQ(testing_support::ReadFile(dir / "old"), "old bytes") << "opened, not yet emptied";
  ASSERT_TRUE(out.Empty());
  ASSERT_TRUE(out.Write("new", 3));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(testing_support::ReadFile(dir / "old"), "new");
}

// Nothing waits in open(): a FIFO without a partner, a FIFO with one, a
// device or a directory are refused at once as no file of data.
// An open output handed on (a split set's info file kept open while part 0
// opens) is still the file it was, and is emptied as such.
TEST(FileIoTest, AMovedOutputKeepsWhatItIs) {
  TempDir dir;
  testing_support::WriteFile(dir / "out", "earlier");
  OutputFile opened;
  ASSERT_EQ(opened.Open(dir / "out", KeptFiles()), OutputStatus::kOpen);
  const FileIdentity identity = opened.Identity();
  OutputFile moved = std::move(opened);
  OutputFile assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Identity().inode, identity.inode);
  EXPECT_EQ(assigned.Path(), dir / "out");
  EXPECT_TRUE(assigned.Empty());
  EXPECT_TRUE(assigned.Close());
  EXPECT_EQ(testing_support::ReadFile(dir / "out"), "");
}

TEST(FileIoTest, OnlyFilesOfDataAreOpened) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0777), 0);
  OutputFile out;
  EXPECT_EQ(out.Create(dir / "fifo", {}), OutputStatus::kNotAFile);
  EXPECT_EQ(out.Create(dir / "dir", {}), OutputStatus::kCantOpen);
  EXPECT_EQ(out.OpenErrorText(), (dir / "dir") + ": Is a directory");
  EXPECT_EQ(out.Create(dir / "no/such", {}), OutputStatus::kCantOpen);
  EXPECT_EQ(out.OpenErrorText(), (dir / "no/such") + ": No such file or directory");
  // A character device holds nothing to destroy: /dev/null takes the data.
  EXPECT_EQ(out.Create("/dev/null", {}), OutputStatus::kOpen);
  out.Close();

  InputFile in;
  for (const std::string& path : {dir / "fifo", dir / "dir", std::string("/dev/zero")}) {
    EXPECT_FALSE(in.Open(path)) << path;
    EXPECT_TRUE(in.NotARegularFile()) << path;
    EXPECT_EQ(in.OpenErrorText(), path + ": not a regular file");
  }
  EXPECT_FALSE(in.Open(dir / "missing"));
  EXPECT_FALSE(in.NotARegularFile());
  // With a writer waiting at the other end, still no file to read.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(out.Create(dir / "fifo", {}), OutputStatus::kNotAFile);
  ::close(reader);
}

}  // namespace
}  // namespace common
