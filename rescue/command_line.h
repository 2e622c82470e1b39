#pragma once
#include <string>
#include <vector>

#include "rescue/settings.h"

namespace rescue {

enum class Action { kRun, kList, kHelp, kVersion, kRefused };

struct CommandLine {
  Action action = Action::kRun;
  std::string message;  // of a refusal: what was wrong, one line
};

// Reads the arguments (argv[1..]) GNU style, with getopt_long: options and
// operands in any order, "--" ending the options, long options
// abbreviated as long as they stay unambiguous. Fills the settings of the
// command line: the drive, IMAGE, the map, the retries, the prompt; with
// --list, IMAGE alone.
CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings);

// The whole command as a shell would take it back, for the map's heading.
std::string CommandText(const std::vector<std::string>& args);

}  // namespace rescue
