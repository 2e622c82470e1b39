#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "drives/drive_backend.h"

namespace drives {

// What sits in drive A: (0) or B: (1): the path in TRAKKEL_DRIVE_A or
// TRAKKEL_DRIVE_B, or the platform's own floppy device when unset.
std::string DrivePath(int drive);

// The back end for the medium at `path`, chosen by what stands there: a
// block device (MakeDeviceBackend), else a virtual diskette (an image file,
// or nothing yet). Nothing is opened yet: the medium is looked at by each
// request.
std::unique_ptr<DriveBackend> MakeDriveBackend(const std::string& path, Access access);

// The back end for the block device `device` at `path`, one choice for each
// system: on Linux a drive of the floppy driver (block major 2) gets a back
// end of its own (drive_binding_linux.cc); every other device, and every
// device elsewhere (drive_binding_posix.cc), is used by offset.
// What each system calls its floppy drives and how it tells a device at a
// path, in the files of MakeDeviceBackend: /dev/fd0 and /dev/fd1 and a
// block device by stat; on Windows \\.\A: and \\.\B:, and any volume
// or device path (\\.\X:, \\.\PhysicalDriveN), which stat can't look at.
std::string SystemDrivePath(int drive);
std::optional<dev_t> DeviceAt(const std::string& path);

std::unique_ptr<DriveBackend> MakeDeviceBackend(const std::string& path, Access access,
                                                dev_t device);

}  // namespace drives
