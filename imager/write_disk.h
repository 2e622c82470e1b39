#pragma once
#include "common/console.h"
#include "imager/settings.h"
#include "imager/track_io.h"

namespace trakkel {

// Reads the next cylinder record of settings.out's image into buffer1 and
// buffer2; false when the image ends early or can't be read.
bool ReadSecFile(Settings& settings, common::InputFile& image);

// The image file mode W reads: base name + ".BIN" with /m, ".RAW" without.
std::string WriteSourceName(const Settings& settings);

// Mode W: writes the image file onto the diskette, cylinder by cylinder,
// verifying each track side with /vw. Returns the exit status.
int WriteDisk(Settings& settings, TrackAccess& access, common::Console& console);

}  // namespace trakkel
