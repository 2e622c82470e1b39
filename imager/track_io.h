#pragma once
#include <cstdint>
#include <string>

#include "drives/drive_backend.h"

namespace trakkel {

// What every request needs: the two drives, the override setting and the
// vector saved before the first request.
struct TrackAccess {
  drives::DriveBackend* drives[2] = {nullptr, nullptr};  // A: and B:
  bool force = false;                                    // /f
  const drives::dparms* old1E = nullptr;
};

// The imager's one diskette operation: one whole track side, one request,
// no retry. Returns the status byte, 0 for success; reports nothing.
std::uint16_t TrackIO(TrackAccess& access, int command, int drive, int head, int cylinder,
                      std::uint8_t* buffer);

// The user is about to be asked for a disk in `drive`: the drive lets go
// of the medium it holds, so that another can be put in its place.
void DiskAsked(TrackAccess& access, int drive);
// The user was asked for a disk in `drive` and answered: the disk in it now
// is the one the next requests read, not a changed disk.
void DiskInserted(TrackAccess& access, int drive);

// Puts each drive's own parameters back where a run with /f left the
// imager's table in the drive between requests (the next request would
// only install it again): before anything but TrackIO uses a drive.
void SettleDrives(TrackAccess& access);

// The message for a non-zero status y, ", exiting\n" included.
std::string DoError(std::uint16_t y);

}  // namespace trakkel
