#include "imager/read_disk.h"

#include "common/info_file.h"
#include "common/split_names.h"
#include "imager/member_names.h"

namespace trakkel {
namespace {

constexpr int kCylinders = common::kCylinders;


int WriteFailed(Settings& settings, common::Console& console) {
  console.Write("\n" + settings.out.ErrorText() + "\n");
  settings.out.Close();
  return 1;
}

// The info file (with more than one part) and the file that receives
// cylinder 0, opened into settings.out. Returns 0, or the exit status.
int CreateFirstFiles(Settings& settings, common::Console& console) {
  if (!settings.out.Create(Makefilename(settings, settings.destfile, common::kInfoFileIndex))) {
    console.Write("\nCan't open destination file\n");
    return 1;
  }
  if (settings.nod > 1) {
    const std::string info = common::ImagerInfoText(settings.nod);
    if (!settings.out.Write(info.data(), info.size()) || !settings.out.Close()) {
      return WriteFailed(settings, console);
    }
    if (!settings.out.Create(Makefilename(settings, settings.destfile, 0))) {
      console.Write("\nCan't open file!\n");
      return 1;
    }
  }
  if (settings.macbin && !settings.out.Write(common::Header.data(), common::Header.size())) {
    return WriteFailed(settings, console);
  }
  return 0;
}

// Reads both track sides of one cylinder; false when a request failed (its
// message printed).
bool ReadCylinder(Settings& settings, TrackAccess& access, common::Console& console,
                  int cylinder) {
  console.Printf("Reading track %d...        \r", cylinder);
  settings.error = TrackIO(access, kRead, settings.drive, 0, cylinder, settings.buffer1.data());
  if (settings.error == 0) {
    settings.error = TrackIO(access, kRead, settings.drive, 1, cylinder, settings.buffer2.data());
  }
  if (settings.error != 0) console.Printf("%s\n", DoError(settings.error).c_str());
  return settings.error == 0;
}

// Names the files that did not reach a diskette, once, at the end.
int ReportUncopied(const std::vector<std::string>& failed, common::Console& console) {
  std::string names;
  for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
  console.Write("\nNot copied to a diskette: " + names + "\n");
  return 1;
}

}  // namespace

int PartCount(std::int32_t tracksize) {
  return kCylinders % tracksize == 0 ? kCylinders / tracksize : kCylinders / tracksize + 1;
}

std::string ImageName(const Settings& settings) {
  return settings.destfile + (settings.macbin ? ".BIN" : ".RAW");
}

std::vector<std::string> FilesToWrite(const Settings& settings) {
  const int parts = PartCount(settings.tracksize);
  if (parts == 1) return {ImageName(settings)};
  std::vector<std::string> names = {common::MemberName(settings.destfile, common::kInfoFileIndex)};
  for (int index = 0; index < parts; ++index) {
    names.push_back(common::MemberName(settings.destfile, index));
  }
  return names;
}

SecFileResult WriteSecFile(Settings& settings, int track, std::int32_t tracksize) {
  if (!settings.out.Write(settings.buffer1.data(), settings.buffer1.size()) ||
      !settings.out.Write(settings.buffer2.data(), settings.buffer2.size())) {
    return SecFileResult::kWriteFailed;
  }
  if (track % tracksize == 0 && track < kCylinders) {
    if (!settings.out.Close()) return SecFileResult::kWriteFailed;
    ++settings.diskcount;
    if (!settings.out.Create(Makefilename(settings, settings.destfile, settings.diskcount))) {
      return SecFileResult::kCantCreatePart;
    }
  }
  return SecFileResult::kOk;
}

int ReadDisk(Settings& settings, TrackAccess& access, common::Console& console,
             CommandInterpreter& interpreter) {
  console.Write("\nPlease insert a write protected Mac HD disk and hit Return\n\n");
  console.WaitChar();
  settings.varipath = ImageName(settings);
  settings.nod = PartCount(settings.tracksize);
  if (const int status = CreateFirstFiles(settings, console); status != 0) return status;
  bool complete = true;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    complete = ReadCylinder(settings, access, console, cylinder);
    if (!complete) break;
    console.Printf("Writing track %d to file...\r", cylinder);
    switch (WriteSecFile(settings, cylinder + 1, settings.tracksize)) {
      case SecFileResult::kOk:
        break;
      case SecFileResult::kCantCreatePart:
        console.Write("\nCan't open file!\n");
        return 1;
      case SecFileResult::kWriteFailed:
        return WriteFailed(settings, console);
    }
  }
  if (settings.macbin && !settings.out.Write(common::Tail.data(), common::Tail.size())) {
    return WriteFailed(settings, console);
  }
  if (!settings.out.Close()) return WriteFailed(settings, console);
  if (!complete) return 1;
  if (settings.copy) {
    const std::vector<std::string> failed = CopyParts(settings, console, interpreter);
    if (!failed.empty()) return ReportUncopied(failed, console);
  }
  console.Write("\nAll done.\n");
  return 0;
}

}  // namespace trakkel
