#include "drives/drive_binding.h"

#include <cstdlib>

#include "drives/image_backend.h"

namespace drives {

std::string DrivePath(int drive) {
  const char* bound = std::getenv(drive == 0 ? "TRAKKEL_DRIVE_A" : "TRAKKEL_DRIVE_B");
  if (bound && *bound) return bound;
  return SystemDrivePath(drive);
}

std::unique_ptr<DriveBackend> MakeDriveBackend(const std::string& path, Access access) {
  if (const std::optional<dev_t> device = DeviceAt(path)) {
    return MakeDeviceBackend(path, access, *device);
  }
  // A regular file, or nothing at all yet: a virtual diskette, looked at
  // again by every request.
  return std::make_unique<ImageBackend>(path, access);
}

}  // namespace drives
