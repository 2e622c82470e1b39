#pragma once
#include <filesystem>
#include <string>

namespace common {

// A std::filesystem path for a name the programs hold in UTF-8. On Windows
// a path made from a std::string would take the ANSI code page, losing the
// letters outside it; there it is made from the UTF-8 as such. (A path's
// string() gives UTF-8 back on both systems.)
inline std::filesystem::path HostPath(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

}  // namespace common
