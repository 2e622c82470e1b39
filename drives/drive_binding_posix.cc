/*
 * Every block device gets the by-offset back end here; its number goes unused.
 */
#include <sys/stat.h>

#include "drives/block_device_backend.h"
#include "drives/drive_binding.h"

namespace drives {

std::string SystemDrivePath(int drive) { return drive == 0 ? "/dev/fd0" : "/dev/fd1"; }

std::optional<dev_t> DeviceAt(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a block device counts too.
  if (::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) return info.st_rdev;
  return std::nullopt;
}

std::unique_ptr<DriveBackend> MakeDeviceBackend(const std::string& path, Access access, dev_t) {
  return std::make_unique<BlockDeviceBackend>(path, access);
}

}  // namespace drives
