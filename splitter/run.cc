#include "splitter/run.h"

#include "splitter/command_line.h"
#include "splitter/join.h"
#include "splitter/settings.h"
#include "splitter/split.h"
#include "splitter/texts.h"

namespace splitter {
namespace {

int Refuse(common::Console& console, const char* message) {
  console.Write(message);
  return common::kExitUsage;
}

int Finish(common::Console& console, const Outcome& outcome) {
  console.Write(outcome.message);
  return outcome.ok() ? common::kExitDone : common::kExitFailed;
}

}  // namespace

int Run(const std::vector<std::string>& args, common::Console& console) {
  Settings settings;
  Intro(console);
  const Action action = ParseCommandLine(args, settings);
  switch (action) {
    case Action::kTooFewArguments:
      console.Write(kTooFewArguments);
      Usage(console);
      return common::kExitUsage;
    case Action::kUnknownOption:
      return Refuse(console, kUnknownOption);
    case Action::kCantAllocate:
      return Refuse(console, kCantAllocateMemory);
    default:
      break;
  }
  // Allocated before the mode is looked at, as the one buffer of the run.
  if (!AllocateBuffer(settings)) {
    console.Write(kCantAllocateMemory);
    return common::kExitFailed;
  }
  switch (action) {
    case Action::kSplit:
      return Finish(console, Split(settings, console));
    case Action::kJoin:
      return Finish(console, Join(settings, console));
    case Action::kBadDiskSize:
      return Refuse(console, kBadDiskSize);
    default:
      return Refuse(console, kUnknownMode);
  }
}

}  // namespace splitter
