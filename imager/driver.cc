#include "imager/driver.h"

#include "common/exit_status.h"
#include "common/file_io.h"
#include "imager/read_disk.h"
#include "imager/write_disk.h"

namespace trakkel {
namespace {

// Writing an image file that is the diskette being read (or reading one that
// is the diskette being written) would destroy it.
bool ClashesWithMedium(const Settings& settings, const std::string& medium_path,
                       common::Console& console) {
  std::vector<std::string> files;
  if (settings.mode == 'R') {
    files = FilesToWrite(settings);
  } else {
    files.push_back(WriteSourceName(settings));
  }
  for (const std::string& file : files) {
    if (!common::SameFile(file, medium_path)) continue;
    console.Printf("\nImage file %s is the disk in drive %c:, refusing to use it\n", file.c_str(),
                   settings.drive == 0 ? 'A' : 'B');
    return true;
  }
  return false;
}

}  // namespace

int Drive(Settings& settings, TrackAccess& access, const std::string& medium_path,
          common::Console& console, CommandInterpreter& interpreter) {
  if (ClashesWithMedium(settings, medium_path, console)) return common::kExitFailed;
  // A name the copy drive can't hold would not come back off the diskette:
  // refused before the read, not after it.
  if (settings.mode == 'R' && settings.copy &&
      RefusesCopyNames(FilesToWrite(settings), console, interpreter)) {
    return common::kExitFailed;
  }
  access.force = settings.force;
  settings.old1E = access.old1E = access.drives[settings.drive]->Vector().Get();
  // The probe read: its status and data are never used.
  TrackIO(access, kRead, settings.drive, 0, 0, settings.buffer1.data());
  if (settings.mode == 'R') return ReadDisk(settings, access, console, interpreter);
  return WriteDisk(settings, access, console);
}

}  // namespace trakkel
