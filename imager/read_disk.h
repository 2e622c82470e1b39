#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/outcome.h"
#include "imager/copy_parts.h"
#include "imager/settings.h"
#include "imager/track_io.h"

namespace trakkel {

// The number of parts of tracksize cylinders that hold the 80 cylinders.
int PartCount(std::int32_t tracksize);
// Every file mode R will create for these settings.
std::vector<std::string> FilesToWrite(const Settings& settings);

enum class SecFileResult { kOk, kCantCreatePart, kWriteFailed };

// Appends the cylinder record in buffer1 and buffer2 to settings.out and,
// after every tracksize-th cylinder while cylinders remain, closes the part
// and creates the next one.
SecFileResult WriteSecFile(Settings& settings, int track, std::int32_t tracksize);

// Mode R: reads the diskette into an image of settings.format, whole or as
// a split set, then runs the copy step when asked. Its progress and the
// copy step's prompts are printed as they happen; a failure comes back as
// the outcome, its message unprinted.
common::Outcome ReadDisk(Settings& settings, common::Console& console,
                         CommandInterpreter& interpreter);

}  // namespace trakkel
