#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"

// The converter's driver: MORFEX <mode> <srcfile> <destfile>.
namespace converter {

// Runs one conversion with `args` (the arguments after the program name) and
// returns the exit status (common/exit_status.h; usage text or unknown mode:
// kExitUsage). Checks in this order, the first failure ending the run:
// argument count, the source opens (a regular file), the destination opens,
// the opened destination is neither the source (under whatever name) nor
// standard input or output, the mode, the source's size. The destination is
// opened before the mode and the size are tested but emptied only after: a
// refused mode or size leaves an existing destination as it was and a new
// one empty.
int Morfex(const std::vector<std::string>& args, common::Console& console);

}  // namespace converter
