/*
 * Finds the image or device behind a drive number and wraps it in an ImageBackend.
 */
#include "imager/drive_binding.h"

#include <cstdlib>

namespace trakkel {

std::string DrivePath(int drive) {
  const char* bound = std::getenv(drive == 0 ? "TRAKKEL_DRIVE_A" : "TRAKKEL_DRIVE_B");
  // A variable set to nothing counts as unset.
  if (bound && *bound) return bound;
  return drive == 0 ? "/dev/fd0" : "/dev/fd1";
}

std::unique_ptr<DriveBackend> MakeDriveBackend(const std::string& path, Access access) {
  return std::make_unique<ImageBackend>(path, access);
}

}  // namespace trakkel
