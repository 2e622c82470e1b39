#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support {

// A program started with pipes on its standard streams: the one place the
// tests fork and exec (RunProgram and InteractiveProgram both start their
// programs here).
struct Child {
  pid_t pid = -1;
  int in = -1;   // the write end of its standard input; -1 with no_input
  int out = -1;  // the read end of its standard output
  int err = -1;  // the read end of its standard error
  // With options.terminal_columns: `in` and `out` are the terminal's
  // master side; the input ends with kEndOfInput, not by closing `in`.
  bool terminal = false;
};

// What a terminal user types to end the input: Ctrl-D at the start of a line.
inline constexpr char kEndOfInput = '\004';

// Starts `program` with `args` (argv[1..]; no shell) with the environment
// changes, working directory, file size limit and no_input of `options`;
// options.input is the caller's to send. SIGPIPE is ignored from then on,
// so that a child that stops reading can't kill the test.
Child StartChild(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options);

// Waits for the end of the child `pid`: its exit status, or 128 + the
// number of the signal that ended it.
int WaitForExit(pid_t pid);

}  // namespace testing_support
