#pragma once
#include <string>
#include <vector>

#include "imager/settings.h"

namespace trakkel {

enum class Action {
  kRun,      // settings are filled: do the job
  kUsage,    // print the usage text
  kInfo,     // print the information text (/a)
  kRefused,  // print `message`
};

struct CommandLine {
  Action action = Action::kRun;
  std::string message;  // for kRefused, e.g. "\nUnknown mode!\n"
};

// Checks the arguments after the program name in the program's order
// (count, mode, drive, options from left to right, part sizing) and fills
// `settings`. The first failure decides; nothing is touched on disk.
CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings);

}  // namespace trakkel
