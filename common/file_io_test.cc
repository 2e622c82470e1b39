#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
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
    if (!out.Create(path)) _exit(3);
    const std::string block(4096, 'x');
    const bool written = out.Write(block.data(), block.size());
    _exit(!written && out.ErrorText().rfind("Write error on " + path + ": ", 0) == 0 ? 0 : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileIoTest, SameFileSeesLinksAndOtherSpellings) {
  TempDir dir;
  testing_support::WriteFile(dir / "a", "x");
  testing_support::WriteFile(dir / "b", "x");
  ASSERT_EQ(link((dir / "a").c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(symlink((dir / "a").c_str(), (dir / "soft").c_str()), 0);
  EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
  EXPECT_TRUE(SameFile(dir / "a", dir / "soft"));
  EXPECT_TRUE(SameFile(dir / "a", dir.path() + "/./a"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
}

}  // namespace
}  // namespace common
