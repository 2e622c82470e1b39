/*
 * Passes text to C streams and keeps the errno of the first output failure until the run ends.
 * After a write or a flush the stream's error flag is checked, and the stored errno then decides
 * what OutputFailed and ExitStatus answer. The reads flush first, so a prompt is out before the
 * wait begins.
 */
#include "common/console.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace common {

void Console::Write(std::string_view text) {
  // Empty text skips the closed check, so it can't record a failure.
  if (!text.empty() && OutputIsClosed()) return;
  std::fwrite(text.data(), 1, text.size(), out_);
  NoteOutputFailure();
}

void Console::Printf(const char* format, ...) {
  if (OutputIsClosed()) return;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
  NoteOutputFailure();
}

void Console::Flush() {
  std::fflush(out_);
  NoteOutputFailure();
}

void Console::Error(std::string_view text) {
  Flush();
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

bool Console::OutputFailed() {
  Flush();
  return output_error_ != 0;
}

int Console::ExitStatus(int status) {
  if (!OutputFailed()) return status;
  if (!output_failure_told_) {
    Error(std::string("\nWrite error on standard output: ") + std::strerror(output_error_) + "\n");
    output_failure_told_ = true;
  }
  // With a failure recorded, 0 becomes 1, while a status such as 2 is kept.
  return status == 0 ? 1 : status;
}

bool Console::OutputIsClosed() {
  if (!output_closed_) return false;
  if (output_error_ == 0) output_error_ = EBADF;
  return true;
}

void Console::NoteOutputFailure() {
  if (output_error_ != 0 || !std::ferror(out_)) return;
  // errno still holds the reason: the failed write was the last call.
  output_error_ = errno != 0 ? errno : EIO;
}

bool Console::WaitChar() {
  Flush();
  return std::fgetc(in_) != EOF;
}

std::optional<std::string> Console::ReadLine() {
  Flush();
  std::string line;
  for (;;) {
    const int c = std::fgetc(in_);
    if (c == EOF) {
      // A last line without a line end is still returned; the next call gives nothing.
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line += static_cast<char>(c);
  }
}

std::optional<std::string> Console::ReadWord() {
  Flush();
  int c;
  do {
    c = std::fgetc(in_);
  } while (c != EOF && std::isspace(c));
  if (c == EOF) return std::nullopt;
  std::string word;
  while (c != EOF && !std::isspace(c)) {
    word += static_cast<char>(c);
    c = std::fgetc(in_);
  }
  // Put back for the next read: after "ab\n", ReadLine gets an empty line.
  if (c != EOF) std::ungetc(c, in_);
  return word;
}

}  // namespace common
