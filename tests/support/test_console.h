#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"

namespace testing_support {

// For the unit tests: a console on memory that reads the given text and
// collects what is written. Its output stream is buffered like standard
// output, so text the code forgets to flush is not there yet: Output()
// flushes, Note() does not. Every read reaches the input one character at
// a time, so Unread() is exactly what the code left.
class TestConsole {
 public:
  // `mark_waits`: every read from the input puts "[wait]" into the output
  // where the flushed text stands then (a transcript of prompts and waits).
  explicit TestConsole(std::string input = {}, bool mark_waits = false);
  ~TestConsole();
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  common::Console& console() { return console_; }
  // Everything written so far, flushed.
  std::string Output();
  // What standard input still holds.
  std::string Unread();
  // Puts `text` into the output behind what has reached it so far, without
  // flushing: a fake records what it was asked to do where the user would
  // see it happen.
  void Note(const std::string& text);

 private:
  static ssize_t Read(void* cookie, char* buffer, std::size_t size);
  static ssize_t Write(void* cookie, const char* buffer, std::size_t size);

  std::string input_;
  std::size_t read_ = 0;
  bool mark_waits_;
  std::string text_;
  // Windows: each note and how much output had reached the file then.
  std::vector<std::pair<long long, std::string>> notes_;
  std::FILE* in_;
  std::FILE* out_;
  common::Console console_;
};

}  // namespace testing_support
