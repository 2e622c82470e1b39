#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The programs' console: texts go to `out` byte for byte; every wait for the
// user reads from `in`. Output is flushed before each read, so a transcript
// shows prompts and answers in order.
class Console {
 public:
  Console(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  void Write(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();

  // Waits for the user by reading exactly one character. At the end of the
  // input it goes on at once; false tells that nothing could be read.
  bool WaitChar();
  // One whitespace-delimited word, leading white space (line ends included)
  // skipped; the character that ends the word stays unread. Nothing at the
  // end of the input.
  std::optional<std::string> ReadWord();

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace common
