#pragma once
#include <string>

// Small HFS diskettes for the rescue's end-to-end tests, made by hfsutils
// (tests/make_small_disks.sh): on Linux when a test asks for one; on
// Windows, where hfsutils can't be started, by the build, one for each line
// of tests/small_disks.txt.
namespace testing_support {

// The 1,474,560 bytes of a fresh HFS volume named `volume` holding `files`
// files ":File 0", ":File 1"..., file I holding "file I of LABEL\n".
std::string SmallHfsDisk(const std::string& volume, int files, const std::string& label);

// The line of tests/small_disks.txt that asks for that disk, and the name
// of the file the script puts it in.
std::string SmallDiskLine(const std::string& volume, int files, const std::string& label);
std::string SmallDiskFile(const std::string& line);

}  // namespace testing_support
