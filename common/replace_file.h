#pragma once
#include <string>

// Puts the file `from` in the place of `to`, which may exist, in one step
// (replace_file_posix.cc: rename; replace_file_windows.cc: MoveFileEx, as
// rename onto an existing file fails there). 0, or the errno value.
namespace common {

int ReplaceByRename(const std::string& from, const std::string& to);

}  // namespace common
