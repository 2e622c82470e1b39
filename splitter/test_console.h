#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/console.h"

namespace splitter {

// For the unit tests: a console that reads the given text and collects what
// is written.
class TestConsole {
 public:
  explicit TestConsole(const std::string& input = {})
      : input_(input),
        in_(input_.empty() ? std::fopen("/dev/null", "r") : fmemopen(input_.data(), input_.size(), "r")),
        out_(open_memstream(&text_, &size_)),
        console_(in_, out_) {}
  ~TestConsole() {
    std::fclose(in_);
    std::fclose(out_);
    std::free(text_);
  }
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  common::Console& console() { return console_; }
  std::string Output() {
    std::fflush(out_);
    return std::string(text_, size_);
  }
  // What standard input still holds.
  std::string Unread() {
    std::string rest;
    for (int c; (c = std::fgetc(in_)) != EOF;) rest += static_cast<char>(c);
    return rest;
  }

 private:
  std::string input_;
  std::FILE* in_;
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_;
  common::Console console_;
};

}  // namespace splitter
