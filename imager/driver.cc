#include "imager/driver.h"

#include <vector>

#include "common/file_io.h"
#include "imager/read_disk.h"
#include "imager/texts.h"
#include "imager/write_disk.h"

namespace trakkel {
namespace {

using common::Outcome;

// Writing an image file that is the diskette being read (or reading one that
// is the diskette being written) would destroy it.
Outcome ClashWithMedium(const Settings& settings, const std::string& medium_path) {
  std::vector<std::string> files;
  if (settings.mode == 'R') {
    files = FilesToWrite(settings);
  } else {
    files.push_back(settings.format->FileName(settings.destfile));
  }
  for (const std::string& file : files) {
    if (!common::SameFile(file, medium_path)) continue;
    return Outcome::Failed(
        Formatted(kImageIsTheDisk, file.c_str(), settings.drive == 0 ? 'A' : 'B'));
  }
  return Outcome::Done();
}

}  // namespace

Outcome Drive(Settings& settings, const std::string& medium_path, common::Console& console,
              CommandInterpreter& interpreter) {
  if (Outcome clash = ClashWithMedium(settings, medium_path); !clash.ok()) return clash;
  // A name the copy drive can't hold would not come back off the diskette:
  // refused before the read, not after it.
  if (settings.mode == 'R' && settings.copy) {
    if (Outcome names = CheckCopyNames(FilesToWrite(settings), interpreter); !names.ok()) {
      return names;
    }
  }
  TrackAccess& access = settings.access;
  access.old1E = access.drives[settings.drive]->Vector().Get();
  // The probe read: its status and data are never used.
  TrackIO(access, kRead, settings.drive, 0, 0, settings.buffer1.data());
  if (settings.mode == 'R') return ReadDisk(settings, console, interpreter);
  return WriteDisk(settings, console, medium_path);
}

}  // namespace trakkel
