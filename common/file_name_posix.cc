/*
 * Finds the last "/" to split a path into folder and name; FolderOfPath relies on FileNameStart
 * for the split.
 */
#include "common/file_name.h"

namespace common {

bool HasFileName(const std::string& path) { return !path.empty() && path.back() != '/'; }

std::size_t FileNameStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t start = FileNameStart(path);
  if (start == 0) return "";
  // "/a" starts at 1: root kept.
  return start == 1 ? "/" : path.substr(0, start - 1);
}

}  // namespace common
