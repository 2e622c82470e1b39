#include <array>
#include <cctype>
#include <string_view>

#include "images/host_file_names.h"

namespace images {
namespace {

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, in any case: Windows takes
// a name for its device whatever blanks and extension follow. The length
// of the device's name that starts `stem`, 0 when it names none.
std::size_t DeviceNameLength(const std::string& stem) {
  std::string upper = stem.substr(0, stem.find('.'));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : kDevices) {
    if (upper == device) return upper.size();
  }
  const bool numbered = upper.size() == 4 &&
                        (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
                        upper[3] <= '9';
  return numbered ? upper.size() : 0;
}

}  // namespace

bool HostRefuses(char c) {
  return std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos;
}

std::string HostHeld(std::string stem) {
  if (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.back() = '_';
  if (const std::size_t device = DeviceNameLength(stem); device > 0) stem.insert(device, "_");
  return stem;
}

}  // namespace images
