// Any argument vector for trakkel (the input split at NUL bytes): the
// command line is taken or refused with one of the program's messages, its
// settings are always in range, and nothing touches the disk.
#include <set>
#include <string>

#include "common/extension_cut.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/no_disk_access.h"
#include "imager/command_line.h"
#include "imager/read_disk.h"
#include "images/container.h"

namespace {

// CheckRun's counterpart for refusals: the exact texts a refused command line may carry, newlines
// included. A new or reworded refusal in the parser has to be entered here too, or the fuzzer
// reports it.
const std::set<std::string> kRefusals = {
    "\nUnknown mode!\n",
    "\nWrong drive!\n",
    "\nUnknown option!\n",
    "\nWrong drive in copy option\n",
    "\nUnknown verify option\n",
    "\nSplit size too small: a part must hold at least one track (18432 bytes)\n",
    "\nSplit size too small: a part must hold at least one track (18860 bytes with /m)\n",
};

// Holds an accepted command line to the ranges that the job relies on. The argument count comes
// first because the checks below index from the end of the vector.
void CheckRun(const std::vector<std::string>& args, const trakkel::Settings& settings) {
  fuzz::Check(args.size() >= 3, "a run with fewer than three arguments");
  fuzz::Check(settings.mode == 'R' || settings.mode == 'W', "mode not R or W");
  fuzz::Check(settings.drive == 0 || settings.drive == 1, "drive not 0 or 1");
  fuzz::Check(settings.copydrive == 0 || settings.copydrive == 1, "copy drive not 0 or 1");
  fuzz::Check(settings.erasemode >= 0 && settings.erasemode <= 2, "erase mode not 0 to 2");
  fuzz::Check(args[args.size() - 2].size() <= 2, "a drive argument longer than two characters");
  // The division drops a partial track, so a splitsize of 2000000 gives 108 tracks of 18432 bytes.
  // The relation must hold in mode W as well, where the result may be 0 or negative.
  fuzz::Check(settings.tracksize ==
                  settings.splitsize / static_cast<std::int32_t>(drives::kCylinderRecordSize),
              "tracksize does not follow from splitsize");
  // Mode W is accepted without a whole track per part ("/s18431" gives 0), so the part count is
  // asked for in mode R alone.
  if (settings.mode == 'R') {
    fuzz::Check(settings.tracksize > 0, "mode R with no whole track per part");
    const int parts = trakkel::PartCount(settings.tracksize);
    fuzz::Check(parts >= 1 && parts <= drives::kCylinders, "part count not 1 to 80");
  }
  // The expected name is made with the same CutExtension the parser uses, so this proves which
  // argument was taken and that it is whole, not where the cut falls.
  std::string base = args.back();
  common::CutExtension(base);
  fuzz::Check(settings.destfile == base, "destfile is not the base name of the file argument",
              settings.destfile);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::NoDiskAccess::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = fuzz::Arguments(fuzz::AsText(data, size));
  fuzz::NoDiskAccess guard;
  trakkel::Settings settings;
  const trakkel::CommandLine result = trakkel::ParseCommandLine(args, settings);
  switch (result.action) {
    case trakkel::Action::kRun:
      CheckRun(args, settings);
      break;
    case trakkel::Action::kUsage:
      // The converse doesn't hold: a lone "/a" is also short of three arguments but gives kInfo.
      fuzz::Check(args.size() < 3, "usage text for a full command line");
      break;
    // Information can be asked for by a lone "/a" or by an option of a full command line, so the
    // count proves nothing here.
    case trakkel::Action::kInfo:
      break;
    case trakkel::Action::kRefused:
      fuzz::Check(kRefusals.count(result.message) == 1, "a refusal without a known message",
                  result.message);
      break;
  }
  return 0;
}
