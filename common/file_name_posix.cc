#include "common/file_name.h"

namespace common {

bool HasFileName(const std::string& path) { return !path.empty() && path.back() != '/'; }

}  // namespace common
