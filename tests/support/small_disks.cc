/*
 * Builds the tab-separated line that describes a disk, and a file name from it in hex digits, so
 * that tabs or slashes in a label can't upset the path.
 */
#include "tests/support/small_disks.h"

namespace testing_support {

std::string SmallDiskLine(const std::string& volume, int files, const std::string& label) {
  return volume + "\t" + std::to_string(files) + "\t" + label;
}

std::string SmallDiskFile(const std::string& line) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : line) {
    // A negative char would index outside the digit table; as unsigned, 'A' (0x41) gives "41".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex + ".img";
}

}  // namespace testing_support
