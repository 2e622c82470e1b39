#pragma once
#include <string>
#include <vector>

#include "common/console.h"

namespace splitter {

// Exit statuses of a run.
inline constexpr int kExitDone = 0;      // the job was done
inline constexpr int kExitFailed = 1;    // a failure message ended the run, or the user quit
inline constexpr int kExitRefused = 2;   // the command line was refused

// One whole zelbrin run with the arguments after the program name: banner,
// command line, buffer, then the split or the join. Returns the exit status.
int Run(const std::vector<std::string>& args, common::Console& console);

}  // namespace splitter
