// The Linux tools the unit tests check against (hfsutils, ddrescuelog,
// iconv) are not there under Windows: FindTool finds none and RunProgram
// runs nothing, so every case that needs one fails, and is listed by name
// in tests/windows.cmake.
#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace testing_support {

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string Transcript(const RunResult& result) {
  return "exit " + std::to_string(result.exit_code) + "\nstdout:\n" + result.out + "\nstderr:\n" +
         result.err;
}

std::string FindTool(const std::string&) { return ""; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>&,
                     const RunOptions&) {
  RunResult result;
  result.err = program + ": no child processes in the Windows unit tests\n";
  return result;
}

}  // namespace testing_support
