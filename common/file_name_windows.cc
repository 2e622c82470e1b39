#include <cctype>

#include "common/file_name.h"

namespace common {

// "\" divides a path as "/" does, and "X:" alone is the current folder of
// drive X.
bool HasFileName(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return false;
  const bool drive_only =
      path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  return !drive_only;
}

}  // namespace common
