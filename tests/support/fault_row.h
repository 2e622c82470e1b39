#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

// The fault matrix's rows and their runner: every row runs one of the built
// programs against one fault and checks the whole standard output and
// error, the exit status and every file in the working directory
// afterwards: the files the row names hold exactly the bytes given, every
// other file is as it was before the run (the sources above all), and no
// other file appeared. Every run is stopped after kTimeoutSeconds, so a
// program that loops or waits for ever fails its row instead of hanging
// the suite. Each program's rows are in a test of its own
// (tests/*_faults_e2e_test.cc).
namespace fault_matrix {

using testing_support::Expected;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

inline constexpr int kTimeoutSeconds = 30;
inline constexpr char kTimeoutTool[] = "/usr/bin/timeout";

// The command line that runs `program` under timeout(1): stopped with
// SIGTERM after kTimeoutSeconds, killed 5 s later if it is still there.
std::vector<std::string> Deadlined(const std::string& program, std::vector<std::string> args);
bool TimedOut(const RunResult& result);
// Runs `program` under timeout(1), through a shell that sets up
// `redirections` ("> x.bin") when there are any; a run cut off fails.
RunResult RunDeadlined(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options, const std::string& redirections = "");

// A tool such as mformat, looked up in PATH.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd);
bool HaveMtools();

// One run of a program with its standard input given whole.
struct Fault {
  std::string name = {};
  std::string program = {};
  std::vector<std::string> args = {};
  std::function<void(const TempDir&)> make = nullptr;  // the sources, in the working directory
  std::map<std::string, std::string> env = {};         // paths relative to the working directory
  std::string input = "";                              // standard input, then its end
  long long file_size_limit = 0;
  std::string out = {};  // the whole standard output
  int exit_code = 0;
  std::function<Expected()> files;  // new or changed files afterwards
  bool uses_mtools = false;         // needs mtools; mtools' own complaints go to stderr
  std::function<void(const TempDir&)> check = nullptr;  // more checks afterwards
  std::string redirections = "";    // for a shell that starts the program: "> x.bin"
  std::string err = "";             // the whole standard error
  std::set<std::string> gone = {};  // files the run removes
  // A loop device over the file `loop_over` for the row, reached through
  // the symbolic link `loop_link`, with a second device node `loop_alias`
  // when named; the row is skipped where losetup can't make one.
  std::string loop_over = "";
  std::string loop_link = "";
  std::string loop_alias = "";
};
void PrintTo(const Fault& row, std::ostream* os);
void RunFault(const Fault& row);

// Something changes while a program waits at a prompt, or a signal ends it
// there. Each step waits for a text, makes its change and sends its answer;
// a row with a signal sends it after its last step instead of going on.
struct Step {
  std::string wait = {};
  std::function<void(const TempDir&)> change = nullptr;
  std::string send = "\n";
};
struct PromptFault {
  std::string name = {};
  std::string program = {};
  std::vector<std::string> args = {};
  std::function<void(const TempDir&)> make = nullptr;
  std::map<std::string, std::string> env = {};
  std::vector<Step> steps = {};
  int signal = 0;
  std::string out = {};
  std::string err = "";
  int exit_code = 0;
  std::function<Expected()> files;
  std::set<std::string> gone = {};
};
void PrintTo(const PromptFault& row, std::ostream* os);
void RunPromptFault(const PromptFault& row);

// A program started with standard input or output closed: the first files
// it opens would get those descriptor numbers, and its console texts must
// never end up in one of them (a diskette image opened for writing above
// all). The files are written whole; the texts go nowhere, and the first
// of them fails the run (exit 1) as a full disk behind the output does.
struct ClosedStreams {
  std::string name = {};
  std::string redirections = {};  // for the shell that starts the program: "<&-", ">&-"
  std::string program = {};
  std::vector<std::string> args = {};
  std::function<void(const TempDir&)> make;
  std::function<Expected()> files;
};
void PrintTo(const ClosedStreams& row, std::ostream* os);
void RunClosedStreams(const ClosedStreams& row);

// The name gtest gives a row's test: the row's own.
struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

}  // namespace fault_matrix
