/*
 * Moves one file over another by their wide-character names, turning the Windows error of a failed
 * move into an errno value.
 */
#include <windows.h>

#include "common/replace_file.h"
#include "common/windows/wide_text.h"

namespace common {

int ReplaceByRename(const std::string& from, const std::string& to) {
  if (::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  return trakkel_errno_of_windows_error(::GetLastError());
}

}  // namespace common
