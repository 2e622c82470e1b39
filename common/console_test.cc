#include "common/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace common {
namespace {

std::string Text(char* bytes, std::size_t size) {
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}

// What a console wrote to its error stream.
class ErrorStream {
 public:
  ErrorStream() : file_(open_memstream(&data_, &size_)) {}
  ~ErrorStream() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

TEST(ConsoleTest, AnErrorFollowsWhatWasWrittenBeforeIt) {
  char *out_bytes = nullptr, *err_bytes = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* out = open_memstream(&out_bytes, &out_size);
  std::FILE* err = open_memstream(&err_bytes, &err_size);
  Console console(stdin, out, err);
  console.Write("picture\n");
  console.Error("message\n");
  // Both reached their streams at the error: out was flushed first.
  EXPECT_EQ(std::string(out_bytes, out_size), "picture\n");
  EXPECT_EQ(std::string(err_bytes, err_size), "message\n");
  EXPECT_FALSE(console.OutputFailed());
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(Text(out_bytes, out_size), "picture\n");
  EXPECT_EQ(Text(err_bytes, err_size), "message\n");
}

TEST(ConsoleTest, AFailedWriteToTheOutputIsTold) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  Console console(stdin, full, stderr);
  console.Write("text that finds no room\n");
  EXPECT_TRUE(console.OutputFailed());
  std::fclose(full);
}

// Texts that can't be written (a full disk behind the redirection) let the
// run go on; its end tells the first failure once, and the run does not end
// with status 0.
TEST(ConsoleTest, AFailedStandardOutputIsToldOnceAndFailsTheRun) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  ErrorStream err;
  Console console(stdin, full, err.file());
  console.Write("\nPlease insert a write protected Mac HD disk and hit Return\n\n");
  console.Flush();
  console.Printf("Reading track %d...        \r", 0);
  console.Flush();
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(console.ExitStatus(0), 1);
  EXPECT_EQ(err.Text(), "\nWrite error on standard output: No space left on device\n");
  EXPECT_EQ(console.ExitStatus(2), 2) << "a refused command line stays refused";
  EXPECT_EQ(err.Text(), "\nWrite error on standard output: No space left on device\n");
  std::fclose(full);
}

TEST(ConsoleTest, AWrittenStandardOutputLeavesTheStatus) {
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  ErrorStream err;
  Console console(stdin, null, err.file());
  console.Write("text");
  EXPECT_EQ(console.ExitStatus(0), 0);
  EXPECT_FALSE(console.OutputFailed());
  EXPECT_EQ(err.Text(), "");
  std::fclose(null);
}

}  // namespace
}  // namespace common
