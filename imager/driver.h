#pragma once
#include <string>

#include "common/console.h"
#include "common/outcome.h"
#include "imager/copy_parts.h"
#include "imager/settings.h"

namespace trakkel {

// Everything after the command line: refuses a file argument without a file
// name, a drive that holds no medium and files that must not be used (see
// output_guard.h), saves the parameter vector, makes the probe read and runs
// mode R or mode W. settings.drivepaths tell what sits in each drive, the
// run's drive's back end is in settings.access. Returns how the run ended,
// for main to tell.
common::Outcome Drive(Settings& settings, common::Console& console,
                      CommandInterpreter& interpreter);

}  // namespace trakkel
