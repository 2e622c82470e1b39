/*
 * Takes both times from stat's nanosecond fields.
 */
#include "common/file_times.h"

namespace common {

timespec ModifiedAt(const struct stat& info) { return info.st_mtim; }

timespec ChangedAt(const struct stat& info) { return info.st_ctim; }

std::optional<timespec> ChangedAtName(const std::string& path) {
  struct stat info;
  // lstat describes the link itself, so a dangling link has a time too.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_ctim;
}

}  // namespace common
