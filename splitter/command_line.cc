/*
 * Turns the argument list into filled settings and one Action, running no job. The last three
 * arguments get their roles first; what stands before them then goes through the option switch,
 * which writes straight into the settings. The first check that fails decides the result, so the
 * settings may be partly changed when an error comes back.
 */
#include "splitter/command_line.h"

#include <string_view>

#include "common/extension_cut.h"
#include "common/number.h"

namespace splitter {
namespace {

// Applies one option candidate; false for an unknown option letter.
bool ApplyOption(std::string_view candidate, Settings& settings) {
  if (candidate.empty() || candidate[0] != '-') return true;  // not an option: passed over
  // A lone "-" has no letter: candidate[1] would lie past its end and substr(2) would throw.
  if (candidate.size() < 2) return false;
  const std::string_view value = candidate.substr(2);
  switch (candidate[1]) {
    case 'v':
    case 'V':
      settings.disksize = common::ParseLeadingInt32(value);
      return true;
    case 'b':
    case 'B':
      settings.buffersize = common::ParseLeadingInt32(value);
      return true;
    case 'n':
    case 'N':
      settings.prompt = false;
      return true;
    case 'e':
    case 'E':
      settings.estimate = true;
      return true;
    default:
      return false;
  }
}

// Works in settings.varipath, so after parsing that field holds the base name of the destination,
// the second one cut.
std::string BaseName(Settings& settings, const std::string& argument) {
  settings.varipath = argument;
  common::CutExtension(settings.varipath);
  return settings.varipath;
}

}  // namespace

Action ParseCommandLine(const std::vector<std::string>& args, Settings& settings) {
  if (args.size() < 3) return Action::kTooFewArguments;
  // With five arguments this is 2: arguments 0 and 1 are option candidates, 2 is the mode.
  const std::size_t mode_at = args.size() - 3;
  const std::string& mode = args[mode_at];
  settings.inputname_org = args[mode_at + 1];
  settings.outputname_org = args[mode_at + 2];
  settings.inputname = BaseName(settings, settings.inputname_org);
  settings.outputname = BaseName(settings, settings.outputname_org);

  for (std::size_t i = 0; i < mode_at; ++i) {
    if (!ApplyOption(args[i], settings)) return Action::kUnknownOption;
  }
  if (settings.buffersize <= 0) return Action::kCantAllocate;
  if (mode.size() != 1) return Action::kUnknownMode;
  switch (mode[0]) {
    case 'S':
    case 's':
      return settings.disksize > 0 ? Action::kSplit : Action::kBadDiskSize;
    case 'J':
    case 'j':
      return Action::kJoin;
    default:
      return Action::kUnknownMode;
  }
}

}  // namespace splitter
