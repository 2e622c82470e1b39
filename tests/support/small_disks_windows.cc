// The disks the build made with hfsutils, one for each line of
// tests/small_disks.txt.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/small_disks.h"

namespace testing_support {

std::string SmallHfsDisk(const std::string& volume, int files, const std::string& label) {
  const std::string line = SmallDiskLine(volume, files, label);
  const std::string path = std::string(TRAKKEL_SMALL_DISKS) + "/" + SmallDiskFile(line);
  if (!FileExists(path)) {
    ADD_FAILURE() << "no " << path << ": the build makes the disks of tests/small_disks.txt "
                  << "with hfsutils; the line \"" << line << "\" is wanted there";
    return "";
  }
  return ReadFile(path);
}

}  // namespace testing_support
