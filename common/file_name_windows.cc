#include <cctype>

#include "common/file_name.h"

namespace common {
namespace {

bool DriveFirst(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

// "\" divides a path as "/" does, and "X:" alone is the current folder of
// drive X.
bool HasFileName(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return false;
  return !(path.size() == 2 && DriveFirst(path));
}

std::size_t FileNameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) return slash + 1;
  return DriveFirst(path) ? 2 : 0;
}

// Without its last separator, but for a root ("/", "C:\") or a drive's
// current folder ("C:").
std::string FolderOfPath(const std::string& path) {
  const std::size_t start = FileNameStart(path);
  if (start == 0) return "";
  const std::string folder = path.substr(0, start);
  const std::string parent = path.substr(0, start - 1);
  if (folder.back() == ':' || parent.empty() || parent.back() == ':') return folder;
  return parent;
}

}  // namespace common
