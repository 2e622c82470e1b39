#pragma once
#include <string_view>

// What trakkel-rescue's texts say about the system's drives: Linux's
// device files (drive_texts_posix.cc), Windows' volumes
// (drive_texts_windows.cc).
namespace rescue {

// The help's paragraph on DRIVE.
std::string_view DriveHelp();
// Added to the failure to open drive A: or B: (after "; "): how to name
// another drive.
std::string_view OtherDriveHint();

}  // namespace rescue
