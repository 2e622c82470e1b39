#pragma once
#include <string>

#include "common/console.h"
#include "common/outcome.h"
#include "imager/copy_parts.h"
#include "imager/settings.h"

namespace trakkel {

// Everything after the command line: refuses an image file that is the
// medium itself, saves the parameter vector, makes the probe read and runs
// mode R or mode W. `medium_path` is what sits in the run's drive, whose
// back end main has put into settings.access. Returns how the run ended,
// for main to tell.
common::Outcome Drive(Settings& settings, const std::string& medium_path,
                      common::Console& console, CommandInterpreter& interpreter);

}  // namespace trakkel
