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
//
// A text that can't be written (a full disk behind the redirection, a pipe
// whose reader has gone) does not end the run, so the files it writes are
// whole; the first failure's reason is kept, and ExitStatus tells it once
// on `err` and makes the run's exit status 1.
class Console {
 public:
  Console(std::FILE* in, std::FILE* out, std::FILE* err = stderr) : in_(in), out_(out), err_(err) {}

  void Write(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();
  // Writes `text` to `err` at once, after what `out` holds so far.
  void Error(std::string_view text);
  // The program was started with its standard output closed (`out` now
  // writes into /dev/null, which keeps the descriptor taken): the first
  // text meant for it fails as a write on a closed descriptor does.
  void OutputWasClosed() { output_closed_ = true; }
  // True once a write to `out` has failed (a closed pipe, a full disk);
  // flushes first, so nothing written before is left out of the answer.
  bool OutputFailed();
  // The end of a run that would end with `status`: a failed standard output
  // is told on `err` ("Write error on standard output: REASON"), and a run
  // that did its job but could not print its texts did not succeed.
  int ExitStatus(int status);

  // Waits for the user by reading exactly one character. At the end of the
  // input it goes on at once; false tells that nothing could be read.
  bool WaitChar();
  // One whitespace-delimited word, leading white space (line ends included)
  // skipped; the character that ends the word stays unread. Nothing at the
  // end of the input.
  std::optional<std::string> ReadWord();
  // One line without its line end; nothing at the end of the input (or when
  // a signal ended the wait).
  std::optional<std::string> ReadLine();

 private:
  // Keeps the reason of the first failed write on `out`.
  void NoteOutputFailure();
  // True (and the failure kept) when `out` stands for a closed standard
  // output: nothing is written.
  bool OutputIsClosed();

  std::FILE* in_;
  std::FILE* out_;
  std::FILE* err_;
  int output_error_ = 0;  // errno of the first failed write, 0 while none failed
  bool output_failure_told_ = false;
  bool output_closed_ = false;
};

}  // namespace common
