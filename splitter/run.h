#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exit_status.h"

namespace splitter {

// One whole zelbrin run with the arguments after the program name: banner,
// command line, buffer, then the split or the join. Returns the exit status.
int Run(const std::vector<std::string>& args, common::Console& console);

}  // namespace splitter
