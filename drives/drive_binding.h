#pragma once
#include <memory>
#include <string>

#include "drives/drive_backend.h"
#include "drives/image_backend.h"

namespace trakkel {

// What sits in drive A: (0) or B: (1): the path in TRAKKEL_DRIVE_A or
// TRAKKEL_DRIVE_B, or the platform's own floppy device when unset.
std::string DrivePath(int drive);

// The back end for the medium at `path`, chosen by what stands there: a
// drive of the Linux floppy driver (block major 2), any other block device
// (a USB floppy drive), else a virtual diskette (an image file, or nothing
// yet). Nothing is opened yet: the medium is looked at by each request.
std::unique_ptr<DriveBackend> MakeDriveBackend(const std::string& path, Access access);

}  // namespace trakkel
