#include "converter/morfex.h"

#include "converter/convert.h"
#include "converter/mode.h"
#include "converter/run.h"
#include "converter/texts.h"

namespace converter {
namespace {

// Decodes the mode and runs its conversion: an unknown mode is a refused
// command line, not a failed conversion.
Outcome Convert(const std::string& mode, Run& run) {
  switch (TestMode(mode)) {
    case kContainerToRaw:
      return DoRaw(run);
    case kRawToContainer:
      return DoBin(run);
    default:
      return Outcome::Refused(std::string(kUnknownMode));
  }
}

Outcome ConvertFiles(const std::string& mode, const std::string& srcfile,
                     const std::string& destfile) {
  Run run;
  if (!run.in.Open(srcfile)) return Outcome::Failed(std::string(kCantOpenSrcfile));
  // Opening the destination empties it: it must not be the source, under
  // whatever name, link or path it is given.
  if (common::SameFile(srcfile, destfile)) return Outcome::Failed(std::string(kSameFile));
  if (!run.out.Create(destfile)) return Outcome::Failed(std::string(kCantOpenDestfile));
  run.filesize = run.in.Size();
  Outcome outcome = Convert(mode, run);
  if (!run.out.Close() && outcome.status != common::kExitFailed) {
    // Told after whatever the conversion had to say.
    outcome = Outcome::Failed(outcome.message + "\n" + run.out.ErrorText() + "\n");
  }
  run.in.Close();
  return outcome;
}

}  // namespace

int Morfex(const std::vector<std::string>& args, common::Console& console) {
  console.Write(kBanner);
  const Outcome outcome = args.size() == 3 ? ConvertFiles(args[0], args[1], args[2])
                                           : Outcome::Refused(std::string(kUsage));
  console.Write(outcome.message);
  console.Flush();
  return outcome.status;
}

}  // namespace converter
