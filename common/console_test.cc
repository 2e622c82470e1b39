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

}  // namespace
}  // namespace common
