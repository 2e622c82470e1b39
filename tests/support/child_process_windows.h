#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support {

// A program started by CreateProcessW with anonymous pipes on its three
// standard streams: the one place the Windows tests start their programs
// (RunProgram and InteractiveProgram both start them here). The handles
// are the caller's to close.
struct WindowsChild {
  HANDLE process = nullptr;
  HANDLE in = nullptr;   // the write end of its standard input; none with no_input
  HANDLE out = nullptr;  // the read end of its standard output
  HANDLE err = nullptr;  // the read end of its standard error
};

// Starts `program` with `args` (argv[1..], each quoted as the C runtime
// splits them) with the environment changes, working directory and
// no_input of `options`; options.input is the caller's to send. Only the
// child's ends of the pipes are inherited. Throws when it can't start.
WindowsChild StartWindowsChild(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options);

// Waits for the end of `process` and closes it: its exit code.
int WaitForWindowsExit(HANDLE process);

// The programs' text mode writes each "\n" as CR LF: every CR LF comes back
// as "\n", so the tables compare what Linux shows; a line end without its
// CR comes back marked "[LF without CR]\n" and fails the comparison.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace testing_support
