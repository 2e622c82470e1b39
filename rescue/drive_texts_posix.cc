/*
 * Gives the wording for drives that are device files: whole lines for the help, a bare clause for
 * an error message.
 */
#include "rescue/drive_texts.h"

namespace rescue {

std::string_view DriveHelp() {
  return "DRIVE is A: or B: (the path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B, else\n"
         "/dev/fd0 or /dev/fd1), or a path: a floppy device, a USB floppy drive\n"
         "(/dev/sdX) or an image file. The drive is only ever read.\n";
}

std::string_view OtherDriveHint() { return "for a USB drive name its device, e.g. /dev/sdb"; }

}  // namespace rescue
