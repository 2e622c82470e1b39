// The memory console on Windows, which has no fopencookie: the input is a
// temporary file read from its start, the output another one read back.
// What the program read can't be marked there: `mark_waits` is refused, and
// the tests that use it are among the Linux-only ones (tests/windows.cmake).
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "tests/support/test_console.h"

namespace testing_support {
namespace {

// A file of its own for each stream, gone when closed: the CRT's tmpfile
// names its files in the drive's root by a counter of each process, so
// tests run side by side would share them.
std::FILE* OwnTemporaryFile() {
  const char* folder = std::getenv("TEMP");
  std::string name = std::string(folder && *folder ? folder : ".") + "\\console-XXXXXX";
  const int fd = ::mkostemp(name.data(), 0);
  if (fd < 0) return nullptr;
  ::close(fd);
  const int temporary = ::_open(name.c_str(), _O_RDWR | _O_BINARY | _O_TEMPORARY);
  return temporary < 0 ? nullptr : ::_fdopen(temporary, "w+b");
}

}  // namespace

TestConsole::TestConsole(std::string input, bool mark_waits)
    : input_(std::move(input)),
      mark_waits_(mark_waits),
      in_(OwnTemporaryFile()),
      out_(OwnTemporaryFile()),
      console_(in_, out_) {
  if (in_ == nullptr || out_ == nullptr) throw std::runtime_error("no temporary file");
  if (mark_waits_) throw std::runtime_error("TestConsole: no marks of waits on Windows");
  std::fwrite(input_.data(), 1, input_.size(), in_);
  std::rewind(in_);
  std::setvbuf(in_, nullptr, _IONBF, 0);
}

TestConsole::~TestConsole() {
  std::fclose(in_);
  std::fclose(out_);
}

// The note goes where the output flushed so far ends: the file's own
// position, the buffer's bytes not yet in it.
void TestConsole::Note(const std::string& text) {
  notes_.emplace_back(::_lseeki64(::_fileno(out_), 0, SEEK_CUR), text);
}

std::string TestConsole::Output() {
  std::fflush(out_);
  const long end = std::ftell(out_);
  std::string text(static_cast<std::size_t>(end), '\0');
  std::rewind(out_);
  text.resize(std::fread(text.data(), 1, text.size(), out_));
  std::fseek(out_, 0, SEEK_END);
  std::string noted;
  std::size_t taken = 0;
  for (const auto& [at, note] : notes_) {
    const std::size_t until = std::min(static_cast<std::size_t>(at), text.size());
    if (until > taken) noted.append(text, taken, until - taken), taken = until;
    noted += note;
  }
  return noted + text.substr(taken);
}

std::string TestConsole::Unread() {
  std::string rest;
  for (int c; (c = std::fgetc(in_)) != EOF;) rest += static_cast<char>(c);
  return rest;
}

ssize_t TestConsole::Read(void*, char*, std::size_t) { return 0; }

ssize_t TestConsole::Write(void*, const char*, std::size_t) { return 0; }

}  // namespace testing_support
