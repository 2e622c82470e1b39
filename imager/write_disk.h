#pragma once
#include "common/console.h"
#include "common/outcome.h"
#include "imager/settings.h"
#include "imager/track_io.h"

namespace trakkel {

// Reads the next cylinder record of `image` into buffer1 and buffer2;
// false when the image ends early or can't be read.
bool ReadSecFile(Settings& settings, common::InputFile& image);

// Mode W: writes the image file of settings.format named from the base
// name onto the diskette, cylinder by cylinder, verifying each track side
// with /vw. A medium larger than a diskette (at `medium_path`) is refused at
// the first write request, with nothing written. Its progress is printed as
// it happens; a failure comes back as the outcome, its message unprinted.
common::Outcome WriteDisk(Settings& settings, common::Console& console,
                          const std::string& medium_path);

}  // namespace trakkel
