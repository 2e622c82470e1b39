/*
 * Backs the console's two streams with callbacks on the object itself: reads take bytes from
 * input_, flushed writes land in text_. Wait marks and notes are appended to that same string, so
 * its order is the order in which things happened.
 */
#include <stdexcept>
#include <utility>

#include "tests/support/test_console.h"

namespace testing_support {

TestConsole::TestConsole(std::string input, bool mark_waits)
    : input_(std::move(input)),
      mark_waits_(mark_waits),
      in_(fopencookie(this, "r", {&TestConsole::Read, nullptr, nullptr, nullptr})),
      out_(fopencookie(this, "w", {nullptr, &TestConsole::Write, nullptr, nullptr})),
      console_(in_, out_) {
  if (in_ == nullptr || out_ == nullptr) throw std::runtime_error("fopencookie failed");
  std::setvbuf(in_, nullptr, _IONBF, 0);
}

TestConsole::~TestConsole() {
  // Closing out_ still flushes buffered text through Write into text_, so both streams are closed
  // here, while the members exist.
  std::fclose(in_);
  std::fclose(out_);
}

std::string TestConsole::Output() {
  std::fflush(out_);
  return text_;
}

std::string TestConsole::Unread() {
  std::string rest;
  for (int c; (c = std::fgetc(in_)) != EOF;) rest += static_cast<char>(c);
  return rest;
}

ssize_t TestConsole::Read(void* cookie, char* buffer, std::size_t size) {
  auto* self = static_cast<TestConsole*>(cookie);
  if (self->mark_waits_) self->text_ += "[wait]";
  // Returning 0 means end of file; with marks on, such a read has already left its "[wait]".
  if (self->read_ == self->input_.size() || size == 0) return 0;
  buffer[0] = self->input_[self->read_++];
  return 1;
}

ssize_t TestConsole::Write(void* cookie, const char* buffer, std::size_t size) {
  static_cast<TestConsole*>(cookie)->text_.append(buffer, size);
  return static_cast<ssize_t>(size);
}

void TestConsole::Note(const std::string& text) { text_ += text; }

}  // namespace testing_support
