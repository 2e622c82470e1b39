#include "drives/drive_binding.h"

#include <sys/stat.h>

#include <cstdlib>

#include "drives/image_backend.h"

namespace drives {

std::string DrivePath(int drive) {
  const char* bound = std::getenv(drive == 0 ? "TRAKKEL_DRIVE_A" : "TRAKKEL_DRIVE_B");
  if (bound && *bound) return bound;
  return drive == 0 ? "/dev/fd0" : "/dev/fd1";
}

std::unique_ptr<DriveBackend> MakeDriveBackend(const std::string& path, Access access) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
    return MakeDeviceBackend(path, access, info.st_rdev);
  }
  // A regular file, or nothing at all yet: a virtual diskette, looked at
  // again by every request.
  return std::make_unique<ImageBackend>(path, access);
}

}  // namespace drives
