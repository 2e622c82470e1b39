#include "converter/morfex.h"

#include <optional>

#include "common/interruption.h"
#include "converter/convert.h"
#include "converter/mode.h"
#include "converter/run.h"
#include "converter/texts.h"

namespace converter {
namespace {

Outcome OpenSource(const std::string& srcfile, Run& run) {
  if (run.in.Open(srcfile)) return Outcome::Done();
  return Outcome::Failed(run.in.NotARegularFile() ? Named(kSrcfileNotAFile, srcfile)
                                                  : std::string(kCantOpenSrcfile));
}

Outcome KeptRefusal(const common::KeptFile& kept, const std::string& destfile) {
  switch (kept.kind) {
    case common::Kept::kStandardInput:
      return Outcome::Failed(Named(kDestfileIsStandardInput, destfile));
    case common::Kept::kStandardOutput:
      return Outcome::Failed(Named(kDestfileIsStandardOutput, destfile));
    default:
      return Outcome::Failed(std::string(kSameFile));
  }
}

// Opens the destination without emptying it, after comparing it with the
// source and the standard streams, whatever name, link or path it is given:
// by its name first (a source without write permission can't even be
// opened for writing), then as opened.
Outcome OpenDestination(const std::string& destfile, Run& run) {
  common::KeptFiles kept;
  kept.Add(common::Kept::kInput, run.in.Path(), run.in.Identity());
  kept.AddStandardStreams();
  if (const std::optional<common::FileIdentity> named = common::IdentityOfPath(destfile)) {
    if (const common::KeptFile* clash = kept.Find(*named)) return KeptRefusal(*clash, destfile);
  }
  switch (run.out.Open(destfile, kept)) {
    case common::OutputStatus::kOpen:
      return Outcome::Done();
    case common::OutputStatus::kCantOpen:
      return Outcome::Failed(std::string(kCantOpenDestfile));
    case common::OutputStatus::kNotAFile:
      return Outcome::Failed(Named(kDestfileNotAFile, destfile));
    case common::OutputStatus::kKept:
      break;
  }
  return KeptRefusal(run.out.Clash(), destfile);
}

// The mode and the size are tested before a byte of the destination is
// touched: a refused conversion leaves an existing destination as it was
// (a new one stays, empty). An unknown mode is a refused command line, not
// a failed conversion.
Outcome Convert(const std::string& mode, Run& run) {
  const std::int16_t decoded = TestMode(mode);
  if (decoded == kNoMode) return Outcome::Refused(std::string(kUnknownMode));
  if (Outcome refused = SizeRefusal(decoded, run.filesize); !refused.ok()) return refused;
  if (!run.out.Empty()) return Outcome::Failed(std::string(kCantOpenDestfile));
  common::SetInterruptText(Named(kInterruptedIncomplete, run.out.Path()));
  return decoded == kContainerToRaw ? DoRaw(run) : DoBin(run);
}

Outcome ConvertFiles(const std::string& mode, const std::string& srcfile,
                     const std::string& destfile, common::Console& console) {
  Run run;
  common::SetInterruptText(std::string(kInterruptedNothingWritten));
  // The banner is on the screen before the files are opened.
  console.Flush();
  if (Outcome opened = OpenSource(srcfile, run); !opened.ok()) return opened;
  if (Outcome opened = OpenDestination(destfile, run); !opened.ok()) return opened;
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
  const Outcome outcome = args.size() == 3 ? ConvertFiles(args[0], args[1], args[2], console)
                                           : Outcome::Refused(std::string(kUsage));
  console.Write(outcome.message);
  return console.ExitStatus(outcome.status);
}

}  // namespace converter
