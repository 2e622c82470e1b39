#include "common/file_times.h"

namespace common {

timespec ModifiedAt(const struct stat& info) { return timespec{info.st_mtime, 0}; }

// The CRT's st_ctime is the creation time there.
timespec ChangedAt(const struct stat& info) {
  return timespec{info.st_ctime > info.st_mtime ? info.st_ctime : info.st_mtime, 0};
}

}  // namespace common
