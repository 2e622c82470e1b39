#include "imager/driver.h"

#include "common/file_name.h"
#include "common/interruption.h"
#include "imager/output_guard.h"
#include "imager/read_disk.h"
#include "imager/texts.h"
#include "imager/write_disk.h"

namespace trakkel {
namespace {

using common::Outcome;

}  // namespace

Outcome Drive(Settings& settings, common::Console& console, CommandInterpreter& interpreter) {
  if (!common::HasFileName(settings.destfile)) {
    return Outcome::Failed(Formatted(kNoFileName, settings.destfile.c_str()));
  }
  if (Outcome media = DrivesHoldMedia(settings); !media.ok()) return media;
  if (Outcome safe = FilesAreSafeToUse(settings); !safe.ok()) return safe;
  // A name the copy drive can't hold would not come back off the diskette:
  // refused before the read, not after it.
  if (settings.mode == 'R' && settings.copy) {
    if (Outcome names = CheckCopyNames(FilesToWrite(settings), interpreter); !names.ok()) {
      return names;
    }
  }
  common::SetInterruptText(kInterruptedNothingWritten);
  TrackAccess& access = settings.access;
  access.old1E = access.drives[settings.drive]->Vector().Get();
  // The probe read: its status and data are never used.
  TrackIO(access, drives::kRead, settings.drive, 0, 0, settings.buffer1.data());
  if (settings.mode == 'R') return ReadDisk(settings, console, interpreter);
  return WriteDisk(settings, console, settings.drivepaths[settings.drive]);
}

}  // namespace trakkel
