#include "converter/morfex.h"

#include "converter/convert.h"
#include "converter/mode.h"
#include "converter/run.h"
#include "converter/texts.h"

namespace converter {
namespace {

// Decodes the mode and runs its conversion. The status tells an unknown
// mode (a refused command line) apart from a conversion that failed.
int Convert(const std::string& mode, Run& run, common::Console& console) {
  Failure failure;
  switch (TestMode(mode)) {
    case kContainerToRaw:
      failure = DoRaw(run);
      break;
    case kRawToContainer:
      failure = DoBin(run);
      break;
    default:
      console.Write(kUnknownMode);
      return common::kExitUsage;
  }
  if (failure) {
    console.Write(*failure);
    return common::kExitFailed;
  }
  return common::kExitDone;
}

int ConvertFiles(const std::string& mode, const std::string& srcfile,
                 const std::string& destfile, common::Console& console) {
  Run run;
  if (!run.in.Open(srcfile)) {
    console.Write(kCantOpenSrcfile);
    return common::kExitFailed;
  }
  // Opening the destination empties it: it must not be the source, under
  // whatever name, link or path it is given.
  if (common::SameFile(srcfile, destfile)) {
    console.Write(kSameFile);
    return common::kExitFailed;
  }
  if (!run.out.Create(destfile)) {
    console.Write(kCantOpenDestfile);
    return common::kExitFailed;
  }
  run.filesize = run.in.Size();
  int status = Convert(mode, run, console);
  if (!run.out.Close() && status != common::kExitFailed) {
    console.Write("\n" + run.out.ErrorText() + "\n");
    status = common::kExitFailed;
  }
  run.in.Close();
  return status;
}

}  // namespace

int Morfex(const std::vector<std::string>& args, common::Console& console) {
  console.Write(kBanner);
  int status;
  if (args.size() != 3) {
    console.Write(kUsage);
    status = common::kExitUsage;
  } else {
    status = ConvertFiles(args[0], args[1], args[2], console);
  }
  console.Flush();
  return status;
}

}  // namespace converter
