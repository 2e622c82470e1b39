/*
 * Sends one track-side request to the chosen drive's backend and turns a failing status into
 * message text. TrackIO picks the drive, swaps the parameter table in and out of its vector when
 * force is set, and hands the command to Request. The status goes straight back to the caller, and
 * DoError words it on demand.
 */
#include "imager/track_io.h"

#include <cstdio>

namespace trakkel {
namespace {

std::uint8_t Request(drives::DriveBackend& backend, int command, int head, int cylinder,
                     std::uint8_t* buffer) {
  switch (command) {
    case drives::kRead:
      return backend.Read(head, cylinder, buffer);
    case drives::kWrite:
      return backend.Write(head, cylinder, buffer);
    case drives::kVerify:
      return backend.Verify(head, cylinder);
  }
  return 0x01;  // the BIOS's "invalid function"
}

}  // namespace

std::uint16_t TrackIO(TrackAccess& access, int command, int drive, int head, int cylinder,
                      std::uint8_t* buffer) {
  // The slot must be filled: unlike SettleDrives, this does not skip an empty one.
  drives::DriveBackend& backend = *access.drives[drive];
  drives::ParamVector& vector = backend.Vector();
  if (access.force) vector.Set(&drives::_diskparms);
  const std::uint8_t status = Request(backend, command, head, cylinder, buffer);
  // The status is held until old1E is set again, so a failed request takes this step too.
  if (access.force) vector.Set(access.old1E);
  return status;
}

void DiskAsked(TrackAccess& access, int drive) { access.drives[drive]->LetGoOfMedium(); }

void DiskInserted(TrackAccess& access, int drive) { access.drives[drive]->AcceptNewMedium(); }

void SettleDrives(TrackAccess& access) {
  for (drives::DriveBackend* backend : access.drives) {
    if (backend) backend->Vector().Settle();
  }
}

std::string DoError(std::uint16_t y) {
  std::string answer;
  switch (y) {
    case drives::kStatusWriteProtected:
      answer = "Write protect error";
      break;
    case drives::kStatusSectorNotFound:
      answer = "Sector not found error";
      break;
    case drives::kStatusDiskChanged:
      answer = "Diskchange error";
      break;
    default: {
      char text[32];
      // The doubled percent sign prints one, so 0x80 gives "Bios error %x80".
      std::snprintf(text, sizeof text, "Bios error %%x%x", static_cast<unsigned>(y));
      answer = text;
    }
  }
  return answer + ", exiting\n";
}

}  // namespace trakkel
