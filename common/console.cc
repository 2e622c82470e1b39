#include "common/console.h"

#include <cctype>
#include <cstdarg>

namespace common {

void Console::Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

void Console::Printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}

void Console::Flush() { std::fflush(out_); }

void Console::Error(std::string_view text) {
  Flush();
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

bool Console::OutputFailed() {
  Flush();
  return std::ferror(out_) != 0;
}

bool Console::WaitChar() {
  Flush();
  return std::fgetc(in_) != EOF;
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
  if (c != EOF) std::ungetc(c, in_);
  return word;
}

}  // namespace common
