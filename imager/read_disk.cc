#include "imager/read_disk.h"

#include "common/info_file.h"
#include "common/interruption.h"
#include "common/split_names.h"
#include "imager/member_names.h"
#include "imager/output_guard.h"
#include "imager/texts.h"

namespace trakkel {
namespace {

using common::Outcome;

constexpr int kCylinders = drives::kCylinders;

// The write to settings.out failed: the outcome names the file, which is
// closed.
Outcome WriteFailed(Settings& settings) {
  Outcome failed = Outcome::Failed("\n" + settings.out.ErrorText() + "\n");
  settings.out.Close();
  return failed;
}

// Part `index` of the set, created into settings.out.
Outcome CreatePart(Settings& settings, common::Console& console, int index) {
  const std::string name = Makefilename(settings, settings.destfile, index);
  Outcome created = CreateOutput(settings, console, name, kCantOpenFile);
  if (created.ok()) settings.stale.Created(index, settings.out.Identity());
  return created;
}

// The info file (with more than one part) and the file that receives
// cylinder 0, opened into settings.out; with the container its header opens
// that file.
Outcome CreateFirstFiles(Settings& settings, common::Console& console) {
  const std::string first = Makefilename(settings, settings.destfile, common::kInfoFileIndex);
  if (Outcome created = CreateOutput(settings, console, first, kCantOpenDestinationFile);
      !created.ok()) {
    return created;
  }
  if (settings.nod > 1) {
    const std::string info = common::ImagerInfoText(settings.nod);
    if (!settings.out.Write(info.data(), info.size()) || !settings.out.Close()) {
      return WriteFailed(settings);
    }
    // From here on the info file names the set's members as this disk's.
    settings.stale.Claim(settings.destfile, first, settings.out.Identity(), settings.nod,
                         FilesToKeep(settings));
    if (Outcome created = CreatePart(settings, console, 0); !created.ok()) return created;
  }
  const auto& header = settings.format->header;
  if (!settings.out.Write(header.data(), header.size())) return WriteFailed(settings);
  return Outcome::Done();
}

// Reads both track sides of one cylinder.
Outcome ReadCylinder(Settings& settings, common::Console& console, int cylinder) {
  console.Printf(kReadingTrack, cylinder);
  settings.error =
      TrackIO(settings.access, drives::kRead, settings.drive, 0, cylinder, settings.buffer1.data());
  if (settings.error == 0) {
    settings.error = TrackIO(settings.access, drives::kRead, settings.drive, 1, cylinder,
                             settings.buffer2.data());
  }
  if (settings.error != 0) return Outcome::Failed(DoError(settings.error) + "\n");
  return Outcome::Done();
}

// After the cylinder loop, whether it ran through or not: the container's
// tail closes the file, which is then closed. A failure here is told after
// the one that ended the loop.
Outcome FinishImage(Settings& settings, const Outcome& read) {
  const auto& tail = settings.format->tail;
  if (!settings.out.Write(tail.data(), tail.size()) || !settings.out.Close()) {
    return Outcome::Failed(read.message + WriteFailed(settings).message);
  }
  return read;
}

// Names the files that did not reach a diskette, once, at the end.
Outcome Uncopied(const std::vector<std::string>& failed) {
  std::string names;
  for (const std::string& name : failed) names += (names.empty() ? "" : ", ") + name;
  return Outcome::Failed(kNotCopied + names + "\n");
}

}  // namespace

int PartCount(std::int32_t tracksize) {
  return kCylinders % tracksize == 0 ? kCylinders / tracksize : kCylinders / tracksize + 1;
}

std::vector<std::string> FilesToWrite(const Settings& settings) {
  const int parts = PartCount(settings.tracksize);
  if (parts == 1) return {settings.format->FileName(settings.destfile)};
  std::vector<std::string> names = {common::MemberName(settings.destfile, common::kInfoFileIndex)};
  for (int index = 0; index < parts; ++index) {
    names.push_back(common::MemberName(settings.destfile, index));
  }
  return names;
}

SecFileResult WriteSecFile(Settings& settings, common::Console& console, int track,
                           std::int32_t tracksize, Outcome& created) {
  if (!settings.out.Write(settings.buffer1.data(), settings.buffer1.size()) ||
      !settings.out.Write(settings.buffer2.data(), settings.buffer2.size())) {
    return SecFileResult::kWriteFailed;
  }
  if (track % tracksize == 0 && track < kCylinders) {
    if (!settings.out.Close()) return SecFileResult::kWriteFailed;
    ++settings.diskcount;
    created = CreatePart(settings, console, settings.diskcount);
    if (!created.ok()) return SecFileResult::kCantCreatePart;
  }
  return SecFileResult::kOk;
}

namespace {

// The image file or split set from the diskette.
Outcome ReadImage(Settings& settings, common::Console& console) {
  if (Outcome created = CreateFirstFiles(settings, console); !created.ok()) return created;
  Outcome read = Outcome::Done();
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    read = ReadCylinder(settings, console, cylinder);
    if (!read.ok()) break;
    console.Printf(kWritingTrackToFile, cylinder);
    Outcome created;
    switch (WriteSecFile(settings, console, cylinder + 1, settings.tracksize, created)) {
      case SecFileResult::kOk:
        break;
      case SecFileResult::kCantCreatePart:
        return created;
      case SecFileResult::kWriteFailed:
        return WriteFailed(settings);
    }
  }
  return FinishImage(settings, read);
}

}  // namespace

Outcome ReadDisk(Settings& settings, common::Console& console, CommandInterpreter& interpreter) {
  console.Write(kInsertDisk);
  console.WaitChar();
  // What was put into the drives while the run waited counts, not what was
  // there before.
  if (Outcome media = DrivesHoldMedia(settings); !media.ok()) return media;
  // The disk is the one in the drive now, whatever the probe read found.
  DiskInserted(settings.access, settings.drive);
  // An image of one part is this one file: Makefilename gives its name.
  settings.varipath = settings.format->FileName(settings.destfile);
  settings.nod = PartCount(settings.tracksize);
  const common::CleanupOnInterrupt cleanup(settings.stale, kRemovedStaleMember);
  if (Outcome read = ReadImage(settings, console); !read.ok()) {
    // A read that ends early leaves no part of another disk among its own.
    read.message += RemovedText(settings.stale.Remove());
    return read;
  }
  if (settings.copy) {
    SettleDrives(settings.access);
    common::SetInterruptText(kInterruptedCopy);
    const std::vector<std::string> failed = CopyParts(settings, console, interpreter);
    if (!failed.empty()) return Uncopied(failed);
  }
  console.Write(kAllDone);
  return Outcome::Done();
}

}  // namespace trakkel
