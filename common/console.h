#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The programs' console: texts go to `out` byte for byte; every wait for the
// user reads from `in`; messages meant for standard error go to `err`.
// Output is flushed before each read and before each message, so a
// transcript shows prompts, answers and messages in order.
class Console {
 public:
  Console(std::FILE* in, std::FILE* out, std::FILE* err = stderr)
      : in_(in), out_(out), err_(err) {}

  void Write(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();
  // Writes `text` to `err` at once, after what `out` holds so far.
  void Error(std::string_view text);
  // True once a write to `out` has failed (a closed pipe, a full disk);
  // flushes first, so nothing written before is left out of the answer.
  bool OutputFailed();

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
  std::FILE* err_;
};

}  // namespace common
