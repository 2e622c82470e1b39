/*
 * Hands the swap to WriteFile, with the drive's path as target.
 */
#include "tests/support/disk_swap.h"
#include "tests/support/files.h"

namespace testing_support {

void InsertDisk(const std::string& drive, const std::string& disk) { WriteFile(drive, disk); }

}  // namespace testing_support
