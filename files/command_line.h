#pragma once
#include <string>
#include <vector>

#include "files/settings.h"

namespace files {

enum class Action { kRun, kHelp, kVersion, kRefused };

struct CommandLine {
  Action action = Action::kRun;
  std::string message;  // of a refusal, one line
};

// Reads the arguments (argv[1..]): the command (list, extract, manifest)
// first, then options and IMAGEs GNU style with getopt_long, in any order.
// --help and --version stand alone or after a command.
CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings);

}  // namespace files
