/*
 * Runs one row of the fault matrix at a time: it builds the sources in a fresh temporary
 * directory, takes a snapshot, runs the program under timeout(1), then compares output, exit
 * status and a second snapshot with the row. RunFault gives the input up front, RunPromptFault
 * talks to the program step by step, and RunClosedStreams starts it through a shell that closes a
 * stream. The first snapshot has to come after all preparation, or the sources themselves would be
 * reported as new files.
 */
#include "tests/support/fault_row.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "tests/support/fault_sources.h"
#include "tests/support/interactive_program.h"
#include "tests/support/loop_device.h"

namespace fault_matrix {

namespace fs = std::filesystem;
using testing_support::ExpectFiles;
using testing_support::Files;
using testing_support::InteractiveProgram;
using testing_support::ProgramPath;
using testing_support::RunProgram;
using testing_support::Snapshot;

std::vector<std::string> Deadlined(const std::string& program, std::vector<std::string> args) {
  // Gives "-k 5 30 PROGRAM ARGS...", the arguments for kTimeoutTool, whose own name isn't
  // included.
  args.insert(args.begin(), {"-k", "5", std::to_string(kTimeoutSeconds), ProgramPath(program)});
  return args;
}

bool TimedOut(const RunResult& result) {
  // timeout(1) ends with 124 when the time ran out, and with 137 (128 + SIGKILL) when it had to
  // kill. A program that itself ended with one of these would count as timed out too.
  return result.exit_code == 124 || result.exit_code == 128 + 9;
}

RunResult RunDeadlined(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options, const std::string& redirections) {
  std::vector<std::string> command = args;
  if (!redirections.empty()) {
    // A shell sets up the redirections, then becomes the program.
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "exec \"$@\" " + redirections, "sh", ProgramPath(program)});
    // Put in front of the shell's words, so timeout covers the shell as well. The word "sh" after
    // the script fills $0, which leaves "$@" starting at the program's path.
    command.insert(command.begin(), {"-k", "5", std::to_string(kTimeoutSeconds)});
  } else {
    command = Deadlined(program, args);
  }
  RunResult result = RunProgram(kTimeoutTool, command, options);
  EXPECT_FALSE(TimedOut(result)) << program << " did not end within " << kTimeoutSeconds << " s";
  return result;
}

// env does the PATH lookup; a tool it can't find shows up as a nonzero exit code, which HaveMtools
// relies on.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
  RunOptions options;
  options.no_input = true;
  options.cwd = cwd;
  return RunProgram("/usr/bin/env", args, options);
}

bool HaveMtools() {
  TempDir dir;
  return Tool({"mformat", "--version"}, dir.path()).exit_code == 0;
}

// gtest finds these overloads by argument type and prints a row by its name instead of dumping its
// bytes.
void PrintTo(const Fault& row, std::ostream* os) { *os << row.name; }
void PrintTo(const PromptFault& row, std::ostream* os) { *os << row.name; }
void PrintTo(const ClosedStreams& row, std::ostream* os) { *os << row.name; }

void RunFault(const Fault& row) {
  if (row.uses_mtools && !HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  TempDir dir;
  if (row.make) row.make(dir);
  // A failed ASSERT in a helper returns from that helper alone, so the row has to stop itself
  // here.
  if (::testing::Test::HasFatalFailure()) return;
  // Declared after `dir`, so it is destroyed before the directory that holds its backing file.
  std::optional<testing_support::LoopDevice> loop;
  if (!row.loop_over.empty()) {
    loop.emplace(dir / row.loop_over);
    if (loop->device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
    fs::create_symlink(loop->device(), dir / row.loop_link);
    if (!row.loop_alias.empty()) AliasNode(dir, row.loop_link, row.loop_alias);
    if (::testing::Test::HasFatalFailure()) return;
  }
  const Files before = Snapshot(dir.path());

  RunOptions options;
  options.cwd = dir.path();
  options.input = row.input;
  options.file_size_limit = row.file_size_limit;
  for (const auto& [name, value] : row.env) options.env[name] = value;
  // Set after the row's own variables, so it replaces a COMSPEC given there.
  if (row.program == "trakkel") options.env["COMSPEC"] = std::nullopt;
  const RunResult result = RunDeadlined(row.program, row.args, options, row.redirections);

  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.exit_code, row.exit_code);
  if (!row.uses_mtools) {
    EXPECT_EQ(result.err, row.err);
  }
  // `files` is called only now, after the run. It has no default: an empty one throws
  // std::bad_function_call.
  ExpectFiles(before, Snapshot(dir.path()), row.files(), row.gone);
  if (row.check) row.check(dir);
}

void RunPromptFault(const PromptFault& row) {
  TempDir dir;
  if (row.make) row.make(dir);
  if (::testing::Test::HasFatalFailure()) return;
  const Files before = Snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  for (const auto& [name, value] : row.env) options.env[name] = value;
  InteractiveProgram program(kTimeoutTool, Deadlined(row.program, row.args), options);
  for (const Step& step : row.steps) {
    ASSERT_TRUE(program.WaitFor(step.wait, kTimeoutSeconds)) << program.out();
    if (step.change) step.change(dir);
    // `step` refers into row.steps, so comparing addresses finds the last step. With a signal and
    // three steps, the first two answers are sent and the third prompt is left waiting for the
    // signal.
    if (&step != &row.steps.back() || !row.signal) {
      ASSERT_TRUE(program.Send(step.send));
    }
  }
  if (row.signal) {
    // Standard input stays open until the signal has ended the run: at its
    // end the prompt would go on.
    program.Signal(row.signal);
    EXPECT_TRUE(program.WaitForEnd(kTimeoutSeconds));
  }
  const RunResult result = program.Finish();
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, row.err);
  EXPECT_EQ(result.exit_code, row.exit_code);
  ExpectFiles(before, Snapshot(dir.path()), row.files(), row.gone);
}

void RunClosedStreams(const ClosedStreams& row) {
  TempDir dir;
  row.make(dir);
  const Files before = Snapshot(dir.path());
  // The same layout as in RunDeadlined, with the shell always present because closing a stream
  // takes a redirection.
  std::vector<std::string> args = {"-k",
                                   "5",
                                   std::to_string(kTimeoutSeconds),
                                   "/bin/sh",
                                   "-c",
                                   "exec \"$@\" " + row.redirections,
                                   "sh",
                                   ProgramPath(row.program)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  const RunResult result = RunProgram(kTimeoutTool, args, options);
  EXPECT_FALSE(TimedOut(result));
  // The files are written whole; the first text meant for the closed
  // output fails the run, as a full disk behind it does.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "\nWrite error on standard output: Bad file descriptor\n");
  ExpectFiles(before, Snapshot(dir.path()), row.files());
}

}  // namespace fault_matrix
