// The disks made when a test asks for one, by the script the Windows build
// runs for its list, so that both have the same disks.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/small_disks.h"
#include "tests/support/trakkel_run.h"

namespace testing_support {

std::string SmallHfsDisk(const std::string& volume, int files, const std::string& label) {
  const TempDir made;
  RunOptions options;
  const std::string line = SmallDiskLine(volume, files, label);
  options.input = line + "\n";
  const RunResult result =
      RunProgram("/bin/sh", {TRAKKEL_SMALL_DISKS_SCRIPT, made.path()}, options);
  EXPECT_EQ(result.exit_code, 0) << "hfsutils is needed\n" << Transcript(result);
  if (result.exit_code != 0) return "";
  return ReadFile(made / SmallDiskFile(line));
}

}  // namespace testing_support
