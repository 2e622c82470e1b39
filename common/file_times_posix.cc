#include "common/file_times.h"

namespace common {

timespec ModifiedAt(const struct stat& info) { return info.st_mtim; }

timespec ChangedAt(const struct stat& info) { return info.st_ctim; }

}  // namespace common
