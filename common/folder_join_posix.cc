/*
 * Joins as plain text: "\" and "C:" are ordinary characters here.
 */
#include "common/folder_join.h"

namespace common {

char FolderSeparator() { return '/'; }

std::string JoinFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace common
