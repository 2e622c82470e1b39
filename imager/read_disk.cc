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

// Of the first files, those that stood before the run: they are emptied
// and written only once the drive has answered a first read, so that a
// drive without a disk leaves the files of an earlier read as they were.
// Files the run made are written at once, as they always were.
struct FirstFiles {
  bool info_waits = false;   // settings.info: the info file, open, not yet written
  bool first_waits = false;  // settings.out: the file of cylinder 0, not yet emptied
};

bool Exists(const std::string& name) { return common::IdentityOfPath(name).has_value(); }

Outcome WriteInfo(Settings& settings, common::OutputFile& file) {
  const std::string info = common::ImagerInfoText(settings.nod);
  if (file.Write(info.data(), info.size()) && file.Close()) return Outcome::Done();
  Outcome failed = Outcome::Failed("\n" + file.ErrorText() + "\n");
  file.Close();
  return failed;
}

// The info file (with more than one part) and the file that receives
// cylinder 0, opened as the run always opened them; with the container
// its header opens that file.
Outcome OpenFirstFiles(Settings& settings, common::Console& console, FirstFiles& waiting) {
  const std::string first = Makefilename(settings, settings.destfile, common::kInfoFileIndex);
  waiting.first_waits = Exists(first);
  if (Outcome opened =
          CreateOutput(settings, console, first, kCantOpenDestinationFile, !waiting.first_waits);
      !opened.ok()) {
    return opened;
  }
  if (settings.nod > 1) {
    waiting.info_waits = waiting.first_waits;
    if (waiting.info_waits) {
      settings.info = std::move(settings.out);
    } else if (Outcome written = WriteInfo(settings, settings.out); !written.ok()) {
      return written;
    }
    const std::string name = Makefilename(settings, settings.destfile, 0);
    waiting.first_waits = Exists(name);
    if (Outcome opened = CreateOutput(settings, console, name, kCantOpenFile, !waiting.first_waits);
        !opened.ok()) {
      settings.info.Close();
      return opened;
    }
  }
  if (waiting.first_waits) {
    // Until the drive answers, an interrupt leaves the files as they were.
    if (settings.nod == 1 || waiting.info_waits) {
      common::SetInterruptText(kInterruptedNothingWritten);
    }
    return Outcome::Done();
  }
  const auto& header = settings.format->header;
  if (!settings.out.Write(header.data(), header.size())) return WriteFailed(settings);
  return Outcome::Done();
}

// Once the drive has answered: what waited is written, and from here on
// the info file names the set's members as this disk's.
Outcome WriteFirstFiles(Settings& settings, const FirstFiles& waiting) {
  if (waiting.info_waits) {
    if (!settings.info.Empty()) return Outcome::Failed("\n" + settings.info.ErrorText() + "\n");
    if (Outcome written = WriteInfo(settings, settings.info); !written.ok()) return written;
  }
  if (settings.nod > 1) {
    const std::string info = Makefilename(settings, settings.destfile, common::kInfoFileIndex);
    if (const auto identity = common::IdentityOfPath(info)) {
      settings.stale.Claim(settings.destfile, info, *identity, settings.nod, FilesToKeep(settings));
      settings.stale.Created(0, settings.out.Identity());
    }
  }
  if (!waiting.first_waits) return Outcome::Done();
  common::SetInterruptText(Formatted(kInterruptedIncomplete, settings.out.Path().c_str()));
  const auto& header = settings.format->header;
  if (!settings.out.Empty() || !settings.out.Write(header.data(), header.size())) {
    return WriteFailed(settings);
  }
  return Outcome::Done();
}

// Reads both track sides of one cylinder; `answered` tells that the first
// one was read.
Outcome ReadCylinder(Settings& settings, common::Console& console, int cylinder, bool& answered) {
  console.Printf(kReadingTrack, cylinder);
  settings.error =
      TrackIO(settings.access, drives::kRead, settings.drive, 0, cylinder, settings.buffer1.data());
  answered = settings.error == 0;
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
  FirstFiles waiting;
  if (Outcome opened = OpenFirstFiles(settings, console, waiting); !opened.ok()) return opened;
  Outcome read = Outcome::Done();
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    bool answered = false;
    read = ReadCylinder(settings, console, cylinder, answered);
    if (cylinder == 0 && !answered) {
      // The drive never answered: what stood keeps what it held.
      settings.info.Close();
      if (!waiting.first_waits) return FinishImage(settings, read);
      settings.out.Close();
      return read;
    }
    if (cylinder == 0) {
      if (Outcome written = WriteFirstFiles(settings, waiting); !written.ok()) {
        settings.out.Close();
        return Outcome::Failed(read.message + written.message);
      }
    }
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
  // The probe read's medium is not held while the user changes the disk.
  DiskAsked(settings.access, settings.drive);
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
