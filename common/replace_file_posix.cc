/*
 * Moves one file over another with rename, reading errno only on failure.
 */
#include <cerrno>
#include <cstdio>

#include "common/replace_file.h"

namespace common {

int ReplaceByRename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace common
