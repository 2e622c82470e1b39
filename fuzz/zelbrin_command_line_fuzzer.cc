// Any argument vector for zelbrin (the input split at NUL bytes): the
// command line gives one action, the settings a job would run with are in
// range, and the arguments are kept as given, nothing truncated.
#include <string>

#include "common/extension_cut.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/no_disk_access.h"
#include "splitter/command_line.h"

namespace {

using splitter::Action;

// Needs at least two arguments, since the source is the last but one; the caller returns early on
// a short vector before it gets here.
void CheckNames(const std::vector<std::string>& args, const splitter::Settings& settings) {
  const std::string& source = args[args.size() - 2];
  const std::string& destination = args.back();
  fuzz::Check(settings.inputname_org == source, "source not kept as given", source);
  fuzz::Check(settings.outputname_org == destination, "destination not kept as given", destination);
  // The base names are worked out afresh from the arguments rather than from the settings' own
  // copies, so a wrong copy can't confirm itself.
  std::string base = source;
  common::CutExtension(base);
  fuzz::Check(settings.inputname == base, "inputname is not the source's base name", source);
  base = destination;
  common::CutExtension(base);
  fuzz::Check(settings.outputname == base, "outputname is not the destination's base name",
              destination);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::NoDiskAccess::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = fuzz::Arguments(fuzz::AsText(data, size));
  fuzz::NoDiskAccess guard;
  splitter::Settings settings;
  const Action action = splitter::ParseCommandLine(args, settings);
  // Comparing the two truth values checks both directions: a short vector must give this action,
  // and a full one must not.
  fuzz::Check((action == Action::kTooFewArguments) == (args.size() < 3),
              "too few arguments iff fewer than three");
  // This stands before the early return so that it covers every action, the refusals included.
  fuzz::Check(!settings.buffer, "the command line allocated the buffer");
  // Below this point the arguments are indexed from the end; with fewer than three of them, size()
  // - 3 would wrap round to a huge index.
  if (action == Action::kTooFewArguments) return 0;
  // The names are checked whatever the action, so the parser has to fill them in even when it goes
  // on to refuse the command line.
  CheckNames(args, settings);
  const std::string& mode = args[args.size() - 3];
  switch (action) {
    case Action::kSplit:
      fuzz::Check(mode == "S" || mode == "s", "a split without mode S");
      fuzz::Check(settings.disksize > 0, "a split with no disk size");
      fuzz::Check(settings.buffersize > 0, "a split with no buffer");
      break;
    case Action::kJoin:
      fuzz::Check(mode == "J" || mode == "j", "a join without mode J");
      fuzz::Check(settings.buffersize > 0, "a join with no buffer");
      break;
    // A disk size counts only when splitting: a join has to get past a size of 0 or less.
    case Action::kBadDiskSize:
      fuzz::Check((mode == "S" || mode == "s") && settings.disksize <= 0,
                  "disk size refused where it is not used or fine");
      break;
    // The refusal has to follow from the block size alone, as no buffer exists yet at this point.
    case Action::kCantAllocate:
      fuzz::Check(settings.buffersize <= 0, "a good block size refused");
      break;
    case Action::kUnknownMode:
      fuzz::Check(mode != "S" && mode != "s" && mode != "J" && mode != "j", "a good mode refused",
                  mode);
      break;
    // An unknown option has no further condition to meet; kTooFewArguments has already returned
    // above.
    case Action::kUnknownOption:
    case Action::kTooFewArguments:
      break;
  }
  return 0;
}
