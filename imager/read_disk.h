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
// and creates the next one. kCantCreatePart: that part was not created,
// `created` says why.
SecFileResult WriteSecFile(Settings& settings, common::Console& console, int track,
                           std::int32_t tracksize, common::Outcome& created);

// Mode R: reads the diskette into an image of settings.format, whole or as
// a split set, then runs the copy step when asked. Its progress and the
// copy step's prompts are printed as they happen; a failure comes back as
// the outcome, its message unprinted. A read that ends early leaves the
// info file and the parts it wrote, and removes the members of the set it
// did not reach that were left from another disk (common/stale_members.h).
common::Outcome ReadDisk(Settings& settings, common::Console& console,
                         CommandInterpreter& interpreter);

}  // namespace trakkel
