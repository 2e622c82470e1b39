#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"

// The converter's driver: MORFEX <mode> <srcfile> <destfile>.
namespace converter {

// Runs one conversion with `args` (the arguments after the program name) and
// returns the exit status (common/exit_status.h; usage text or unknown mode:
// kExitUsage). Checks in this order, the first failure ending
// the run: argument count, the source opens, the destination is not the
// source itself, the destination opens, the mode, the source's size. The
// destination is created before the mode and the size are tested, so a
// refused mode or size leaves it empty; it is never the source.
int Morfex(const std::vector<std::string>& args, common::Console& console);

}  // namespace converter
