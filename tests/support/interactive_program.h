#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support {

// A program run with pipes on its standard streams, for a test that acts
// like the user at its prompts: wait for a text on standard output, change
// something (swap the diskette behind a drive), answer. Uses RunOptions
// but for its input: what goes to standard input is sent with Send.
class InteractiveProgram {
 public:
  InteractiveProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});
  ~InteractiveProgram();  // a program still running is killed
  InteractiveProgram(const InteractiveProgram&) = delete;
  InteractiveProgram& operator=(const InteractiveProgram&) = delete;

  // Reads standard output until it holds `text` after the place where the
  // last text waited for ended. False when the program ends or stays silent
  // for `timeout_seconds` first.
  bool WaitFor(const std::string& text, int timeout_seconds = 60);
  // Writes `text` to the program's standard input; false when it can't.
  bool Send(const std::string& text);
  // Sends the program a signal (SIGINT for a Ctrl-C); false when it can't.
  bool Signal(int signal);
  // Reads the output until the program has closed it (it ended), with its
  // standard input still open; false when that takes `timeout_seconds`.
  bool WaitForEnd(int timeout_seconds = 60);
  // Closes the reading end of standard output, as a reader that went away
  // (the program's next writes there fail with EPIPE).
  void CloseOutput();
  // Closes standard input (on a terminal: types the end of the input),
  // reads the rest of the output and waits for the
  // end: the result of the whole run.
  RunResult Finish();

  const std::string& out() const { return result_.out; }

 private:
  // Reads what arrives on either output within `timeout_ms`; false once
  // both are closed or nothing came in time.
  bool ReadSome(int timeout_ms);

#ifdef _WIN32
  // The child's process and pipe handles (HANDLEs), and its output as it
  // came, in the text mode's CR LF; out() and Finish() give it with "\n".
  void* process_ = nullptr;
  void* in_ = nullptr;
  void* out_ = nullptr;
  void* err_ = nullptr;
  std::string raw_out_;
  std::string raw_err_;
#else
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool terminal_ = false;  // standard input and output are a terminal
#endif
  std::size_t seen_ = 0;
  RunResult result_;
};

}  // namespace testing_support
