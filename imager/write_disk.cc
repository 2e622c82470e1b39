/*
 * Copies an image file onto a diskette through TrackIO, one cylinder at a time. WriteDisk opens
 * the image, checks its length and skips its header, then alternates ReadSecFile, which fills both
 * side buffers, with WriteSide for head 0 and head 1. The file is read strictly forwards, so each
 * read relies on the one before having consumed its exact share. The first outcome that is not ok
 * ends the run and goes back to the caller.
 */
#include "imager/write_disk.h"

#include <optional>
#include <string>

#include "common/interruption.h"
#include "imager/texts.h"

namespace trakkel {
namespace {

using common::Outcome;

constexpr std::int64_t kCylinders = drives::kCylinders;

// Refuses an image that can't fill every cylinder, before the first write
// request, so a diskette never receives stale buffer contents.
Outcome LongEnough(const images::ImageFormat& format, common::InputFile& image) {
  // A raw image needs 1474560 bytes and a container 212 + 1474560 = 1474772; bytes after the disk
  // are not asked for.
  const auto needed = static_cast<std::int64_t>(format.header.size() + drives::kDiskBytes);
  const std::int64_t size = image.Size();
  if (size >= needed) return Outcome::Done();
  return Outcome::Failed(Formatted(kImageTooShort, image.Path().c_str(),
                                   static_cast<long long>(size), static_cast<long long>(needed)));
}

Outcome ReadFailed(const common::InputFile& image) {
  // The leading newline moves off the progress line, which ends in a carriage return and would
  // otherwise be overwritten.
  return Outcome::Failed("\n" + image.ErrorText() + "\n");
}

// One request. A medium larger than a diskette is named with its size.
Outcome Request(Settings& settings, const std::string& medium_path, int command, int head,
                int cylinder, std::uint8_t* buffer) {
  settings.error = TrackIO(settings.access, command, settings.drive, head, cylinder, buffer);
  if (settings.error == drives::kStatusMediumTooLarge) {
    const auto size =
        static_cast<unsigned long long>(settings.access.drives[settings.drive]->MediumSize());
    return Outcome::Failed(
        Formatted(kMediumTooLarge, settings.drive == 0 ? 'A' : 'B', medium_path.c_str(), size));
  }
  if (settings.error == drives::kStatusInUse) {
    return Outcome::Failed(Formatted(kDriveInUse, settings.drive == 0 ? 'A' : 'B'));
  }
  // DoError's text already ends its line, so the added newline makes a blank one.
  if (settings.error != 0) return Outcome::Failed(DoError(settings.error) + "\n");
  return Outcome::Done();
}

Outcome WriteSide(Settings& settings, const std::string& medium_path, int head, int cylinder,
                  std::uint8_t* buffer) {
  Outcome written = Request(settings, medium_path, drives::kWrite, head, cylinder, buffer);
  // A failed write returns at once, so a verify only follows a write that reported success.
  if (!written.ok() || !settings.vwritedisk) return written;
  return Request(settings, medium_path, drives::kVerify, head, cylinder, buffer);
}

// Opens the image file: refused when it can't be opened, is no regular
// file, or is the disk about to be written, whatever stands at the drive's
// path now. The console is flushed first.
Outcome OpenImage(Settings& settings, common::InputFile& image, common::Console& console) {
  const std::string name = settings.format->FileName(settings.destfile);
  console.Flush();
  if (!image.Open(name)) {
    if (image.NotARegularFile()) return Outcome::Failed(Formatted(kImageIsNoFile, name.c_str()));
    return Outcome::Failed(kCantOpenInputFile + image.OpenErrorText() + "\n");
  }
  const std::optional<common::FileIdentity> disk =
      common::IdentityOfPath(settings.drivepaths[settings.drive]);
  // A drive path that yields no identity can't be matched, and the image is accepted.
  if (!disk || !common::SameFile(*disk, image.Identity())) return Outcome::Done();
  return Outcome::Failed(Formatted(kImageIsTheDisk, name.c_str(), settings.drive == 0 ? 'A' : 'B'));
}

}  // namespace

bool ReadSecFile(Settings& settings, common::InputFile& image) {
  // buffer1 takes the head 0 side, buffer2 the head 1 side. When the first read fails the second
  // isn't tried, and buffer2 keeps its earlier contents.
  return image.ReadExactly(settings.buffer1.data(), settings.buffer1.size()) &&
         image.ReadExactly(settings.buffer2.data(), settings.buffer2.size());
}

Outcome WriteDisk(Settings& settings, common::Console& console, const std::string& medium_path) {
  const images::ImageFormat& format = *settings.format;
  common::InputFile image;
  if (Outcome opened = OpenImage(settings, image, console); !opened.ok()) return opened;
  if (Outcome long_enough = LongEnough(format, image); !long_enough.ok()) return long_enough;
  // Set after the checks, so a refused image leaves the interrupt text as it was.
  common::SetInterruptText(Formatted(kInterruptedDisk, settings.drive == 0 ? 'A' : 'B'));
  // The container's header is skipped unexamined.
  if (!image.ReadExactly(settings.buffer1.data(), format.header.size())) return ReadFailed(image);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    console.Printf(kReadingTrackFromFile, cylinder);
    // Both sides are in memory before either is written, so a read failure here leaves the whole
    // cylinder untouched. The first pass also overwrites the header bytes parked in buffer1.
    if (!ReadSecFile(settings, image)) return ReadFailed(image);
    console.Printf(kWritingTrack, cylinder);
    if (Outcome head0 = WriteSide(settings, medium_path, 0, cylinder, settings.buffer1.data());
        !head0.ok()) {
      return head0;
    }
    if (Outcome head1 = WriteSide(settings, medium_path, 1, cylinder, settings.buffer2.data());
        !head1.ok()) {
      return head1;
    }
  }
  return Outcome::Done();
}

}  // namespace trakkel
