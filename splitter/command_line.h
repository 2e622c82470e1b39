#pragma once
#include <string>
#include <vector>

#include "splitter/settings.h"

// zelbrin [options] <mode> <source> <destination>
//
// The roles count from the end: the last argument is the destination, the
// one before it the source, the one before that the mode; everything in
// front of the mode is an option candidate. A candidate counts only when it
// starts with "-", and only its second character is looked at, in either
// case: -v<size> disk size, -b<size> block size, -n no disk prompts, -e
// estimate only. Later options override earlier ones.
namespace splitter {

// What the command line asks for, in the order the checks are made. The
// block buffer is allocated between the option checks and the mode check,
// so that a block size that can't be had is reported before a bad mode.
enum class Action {
  kTooFewArguments,  // fewer than three arguments
  kUnknownOption,    // an option candidate with an unknown letter
  kCantAllocate,     // -b of 0 or less: no buffer can be had
  kUnknownMode,      // a mode other than S, s, J, j
  kBadDiskSize,      // a split with -v of 0 or less
  kSplit,
  kJoin,
};

// Reads `args` (the arguments after the program name) into `settings`:
// options, the unchanged source and destination, and their base names.
// Runs no job, opens and allocates nothing.
Action ParseCommandLine(const std::vector<std::string>& args, Settings& settings);

}  // namespace splitter
