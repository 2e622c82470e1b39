/*
 * Refuses disk reads and writes whose files would collide with each other, with a drive or with a
 * standard stream. DrivesHoldMedia and FilesAreSafeToUse look only at paths and file identities
 * and open nothing for output. CreateOutput hands the same kept set to the actual open, then
 * records the new file in settings.written, from which FilesToKeep builds the set for the next
 * call. A refusal comes back as a failed Outcome carrying the message text.
 */
#include "imager/output_guard.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "common/interruption.h"
#include "imager/read_disk.h"
#include "imager/texts.h"

namespace trakkel {
namespace {

using common::Outcome;

const char* const kDriveNames[] = {"A", "B"};

char Letter(int drive) { return drive == 0 ? 'A' : 'B'; }

// A path without an identity passes, so a missing drive is not refused here. What fails is an
// existing file of another kind, such as a directory or a character device.
bool IsMedium(const std::string& path) {
  const std::optional<common::FileIdentity> file = common::IdentityOfPath(path);
  return !file || common::IsRegularFile(*file) || common::IsBlockDevice(*file);
}

Outcome DriveHoldsMedium(const Settings& settings, int drive) {
  const std::string& path = settings.drivepaths[drive];
  if (IsMedium(path)) return Outcome::Done();
  return Outcome::Failed(Formatted(kDriveHoldsNoMedium, Letter(drive), path.c_str()));
}

// Mode R: each file the read creates, against the kept files and the ones
// before it in the set.
Outcome OutputsAreSafe(const Settings& settings) {
  common::KeptFiles kept = FilesToKeep(settings);
  for (const std::string& name : FilesToWrite(settings)) {
    const std::optional<common::FileIdentity> file = common::IdentityOfPath(name);
    if (!file) continue;
    if (const common::KeptFile* clash = kept.Find(*file)) {
      return Outcome::Failed(KeptFileText(name, *clash));
    }
    // A directory is left to the open, which reports it.
    if (!common::IsWritableKind(*file) && !S_ISDIR(file->type)) {
      return Outcome::Failed(Formatted(kImageIsNoFile, name.c_str()));
    }
    // Added only after its own check, so a name never clashes with itself, while a second name for
    // the same existing file does. Names that don't exist yet have no identity and are skipped;
    // CreateOutput checks them again when it opens them.
    kept.Add(common::Kept::kOutput, name, *file);
  }
  return Outcome::Done();
}

// Mode W: the image read is not the disk written, and the disk is no
// standard stream.
Outcome ImageAndDiskAreSafe(const Settings& settings) {
  const std::optional<common::FileIdentity> disk =
      common::IdentityOfPath(settings.drivepaths[settings.drive]);
  if (!disk) return Outcome::Done();
  const std::string image = settings.format->FileName(settings.destfile);
  if (common::SameFile(image, settings.drivepaths[settings.drive])) {
    return Outcome::Failed(Formatted(kImageIsTheDisk, image.c_str(), Letter(settings.drive)));
  }
  common::KeptFiles streams;
  streams.AddStandardStreams();
  if (const common::KeptFile* stream = streams.Find(*disk)) {
    return Outcome::Failed(Formatted(kDiskIsAStream, Letter(settings.drive), stream->name.c_str()));
  }
  return Outcome::Done();
}

}  // namespace

common::KeptFiles FilesToKeep(const Settings& settings) {
  common::KeptFiles kept;
  // Both drives are kept, not just settings.drive, so an output can't land on the idle drive
  // either.
  for (int drive = 0; drive < 2; ++drive) {
    kept.AddPath(common::Kept::kDrive, kDriveNames[drive], settings.drivepaths[drive]);
  }
  kept.AddStandardStreams();
  for (const common::KeptFile& file : settings.written.All()) {
    kept.Add(file.kind, file.name, file.identity);
  }
  return kept;
}

Outcome DrivesHoldMedia(const Settings& settings) {
  if (Outcome drive = DriveHoldsMedium(settings, settings.drive); !drive.ok()) return drive;
  // The second drive matters only when copying to a different one; with both set to 1, B has just
  // been checked.
  if (!settings.copy || settings.copydrive == settings.drive) return Outcome::Done();
  return DriveHoldsMedium(settings, settings.copydrive);
}

Outcome FilesAreSafeToUse(const Settings& settings) {
  return settings.mode == 'R' ? OutputsAreSafe(settings) : ImageAndDiskAreSafe(settings);
}

Outcome CreateOutput(Settings& settings, common::Console& console, const std::string& name,
                     const char* cant_open, bool empty) {
  console.Flush();
  const common::KeptFiles kept = FilesToKeep(settings);
  switch (empty ? settings.out.Create(name, kept) : settings.out.Open(name, kept)) {
    case common::OutputStatus::kOpen:
      // Recorded only once the open succeeded, with the identity of the opened output, so a later
      // name leading to this file is refused.
      settings.written.Add(common::Kept::kOutput, name, settings.out.Identity());
      common::SetInterruptText(Formatted(kInterruptedIncomplete, name.c_str()));
      return Outcome::Done();
    case common::OutputStatus::kCantOpen:
      return Outcome::Failed(cant_open + settings.out.OpenErrorText() + "\n");
    case common::OutputStatus::kNotAFile:
      return Outcome::Failed(Formatted(kImageIsNoFile, name.c_str()));
    // Leaves the switch for the return below, which names the kept file that clashed.
    case common::OutputStatus::kKept:
      break;
  }
  return Outcome::Failed(KeptFileText(name, settings.out.Clash()));
}

}  // namespace trakkel
