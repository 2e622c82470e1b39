#include <cctype>

#include "common/folder_join.h"

namespace common {

char FolderSeparator() { return '\\'; }

// "\" is the separator; "/" divides a path as it does.
std::string JoinFolder(const std::string& folder, const std::string& name) {
  const bool bare_drive =
      folder.size() == 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0]));
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/' || bare_drive) {
    return folder + name;
  }
  return folder + "\\" + name;
}

}  // namespace common
