#include "splitter/run.h"

#include <string>

#include "splitter/command_line.h"
#include "splitter/join.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"
#include "splitter/split.h"
#include "splitter/texts.h"

namespace splitter {
namespace {

// The command line, the buffer, then the split or the join.
Outcome Job(const std::vector<std::string>& args, Settings& settings, common::Console& console) {
  const Action action = ParseCommandLine(args, settings);
  switch (action) {
    case Action::kTooFewArguments:
      return Outcome::Refused(kTooFewArguments + UsageText());
    case Action::kUnknownOption:
      return Outcome::Refused(kUnknownOption);
    case Action::kCantAllocate:
      return Outcome::Refused(kCantAllocateMemory);
    default:
      break;
  }
  // Allocated before the mode is looked at, as the one buffer of the run.
  if (!AllocateBuffer(settings)) return Outcome::Failed(kCantAllocateMemory);
  switch (action) {
    case Action::kSplit:
      return Split(settings, console);
    case Action::kJoin:
      return Join(settings, console);
    case Action::kBadDiskSize:
      return Outcome::Refused(kBadDiskSize);
    default:
      return Outcome::Refused(kUnknownMode);
  }
}

}  // namespace

int Run(const std::vector<std::string>& args, common::Console& console) {
  Settings settings;
  Intro(console);
  const Outcome outcome = Job(args, settings, console);
  console.Write(outcome.message);
  return outcome.status;
}

}  // namespace splitter
