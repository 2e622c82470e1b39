#include "common/file_times.h"

namespace common {

timespec ModifiedAt(const struct stat& info) { return timespec{info.st_mtime, 0}; }

}  // namespace common
