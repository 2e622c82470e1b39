#pragma once
#include <string>

// Another diskette put in a drive whose disk is the image file `drive`, as
// a user swaps disks between prompts: on Linux a new file renamed to the
// drive's path; on Windows, which renames nothing over a file a program
// holds open (the drive's image, while it waits at a prompt), the new
// disk's bytes written over the file in place, as a medium changed in a
// drive.
namespace testing_support {

void InsertDisk(const std::string& drive, const std::string& disk);

}  // namespace testing_support
