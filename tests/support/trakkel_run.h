#pragma once
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/texts.h"

// Running the built trakkel against virtual diskettes, and the texts and
// files it should leave, for the end-to-end tests of reading and writing.
namespace testing_support {

inline constexpr long long kCylinderBytes = 18432;
inline constexpr long long kDiskBytes = 80 * kCylinderBytes;

// trakkel's progress lines, the one place the tests build them.
//
// The progress lines of mode R for the cylinders first to end - 1: a
// reading line and a writing line each.
std::string ReadProgress(int first, int end);
// The progress lines of mode W for the cylinders first to end - 1.
std::string WriteProgress(int first, int end);
// The line with which a failing track request ends a run, e.g.
// RequestFailure("Write protect error").
std::string RequestFailure(const std::string& text);
// Mode R: the reading line of `cylinder`, whose read then fails with `text`.
std::string ReadFails(int cylinder, const std::string& text);
// Mode W: both lines of `cylinder`, whose write (or verify) fails with `text`.
std::string WriteFails(int cylinder, const std::string& text);

// `count` cylinder records of `disk` from cylinder `first` on.
std::string Cylinders(const std::string& disk, int first, int count);
// The container of `disk`: the header, the disk, the tail.
std::string ContainerHeader();
std::string ContainerTail();
std::string ContainerOf(const std::string& disk);

// The name of member `index` of the split set `base` (-1: the info file).
std::string MemberFile(const std::string& base, int index);

// Options for a run of trakkel in `cwd` with the virtual diskettes at
// `drive_a` and `drive_b` (empty: the variable is removed) and `input` on
// standard input.
RunOptions TrakkelOptions(const std::string& cwd, const std::string& drive_a,
                          const std::string& drive_b = "", const std::string& input = "\n");
RunResult RunTrakkel(const std::vector<std::string>& args, const RunOptions& options);

// trakkel-rescue's output with the time the reading took, the one thing
// that differs from run to run, given as "Time: T".
std::string WithoutRescueTime(const std::string& out);

// Exit status, standard output and standard error, for failure messages.
std::string Transcript(const RunResult& result);
// The names of the entries of `dir` (not recursive).
std::set<std::string> FilesIn(const std::string& dir);
// The full path of a tool found on PATH, empty when there is none.
std::string FindTool(const std::string& name);
// Runs the tool `name` from PATH (hformat, hcopy, lsar, ...) and makes the
// test fail when it is missing (`packages` says what installs it) or does
// not succeed.
RunResult RunTool(const std::string& name, const std::vector<std::string>& args,
                  const RunOptions& options, const std::string& packages);

// Puts `bytes` at `path` itself (link "itself"), or at `target` with `path`
// a "symlink" or "hardlink" to it: one file under two names, for the
// refusals of an output that is an input.
void PlaceLinked(const std::string& path, const std::string& bytes, const std::string& link,
                 const std::string& target);

}  // namespace testing_support
