#pragma once
#include "common/console.h"
#include "imager/copy_parts.h"
#include "imager/settings.h"
#include "imager/track_io.h"

namespace trakkel {

// Everything after the command line: refuses an image file that is the
// medium itself, saves the parameter vector, makes the probe read and runs
// mode R or mode W. `medium_path` is what sits in the run's drive. Returns
// the exit status.
int Drive(Settings& settings, TrackAccess& access, const std::string& medium_path,
          common::Console& console, CommandInterpreter& interpreter);

}  // namespace trakkel
