#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
  int exit_code = -1;  // the exit status, or 128 + signal number
};

struct RunOptions {
  std::string input;      // fed to standard input, which is then closed
  bool no_input = false;  // standard input from /dev/null instead
  // Environment changes: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> env;
  std::string cwd;  // working directory of the child; empty: the caller's
  // Limit on the size of files the child writes (RLIMIT_FSIZE), with SIGXFSZ
  // ignored so the write fails with EFBIG; 0: no limit.
  long long file_size_limit = 0;
  // Above 0: standard input and output are a pseudo-terminal of this many
  // columns (and 24 rows), the child's controlling terminal, echo off so
  // that what is read is only what the program wrote; standard error stays
  // a pipe, and no_input is not for it. The end of the input is told by
  // the terminal's end-of-file character, as a user's Ctrl-D. What is read
  // has the terminal's "\r\n" for each "\n" written.
  int terminal_columns = 0;
};

// Runs `program` with `args` (argv[1..]) and waits for it. No shell is
// involved; output is collected in full.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace testing_support
