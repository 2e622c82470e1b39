#include "rescue/drive_texts.h"

namespace rescue {

// A USB floppy drive shows up as A: or B:, or as a volume of another letter.
std::string_view DriveHelp() {
  return "DRIVE is A: or B: (the path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B, else\n"
         "the volume \\\\.\\A: or \\\\.\\B:), or a path: a volume such as \\\\.\\E:, or an\n"
         "image file. The drive is only ever read.\n";
}

std::string_view OtherDriveHint() {
  return "for a drive of another letter name its volume, e.g. \\\\.\\E:";
}

}  // namespace rescue
