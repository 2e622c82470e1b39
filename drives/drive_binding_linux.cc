/*
 * Tells a block device from other paths by stat and, from its major number, picks the floppy
 * driver's own back end or the by-offset one.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "drives/block_device_backend.h"
#include "drives/drive_binding.h"
#include "drives/floppy_backend.h"

namespace drives {

std::string SystemDrivePath(int drive) { return drive == 0 ? "/dev/fd0" : "/dev/fd1"; }

std::optional<dev_t> DeviceAt(const std::string& path) {
  struct stat info;
  // st_rdev is the device the node stands for; st_dev would name the filesystem holding the node.
  if (::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) return info.st_rdev;
  return std::nullopt;
}
namespace {

constexpr unsigned kFloppyMajor = 2;  // the Linux floppy driver's block devices

}  // namespace

std::unique_ptr<DriveBackend> MakeDeviceBackend(const std::string& path, Access access,
                                                dev_t device) {
  if (major(device) == kFloppyMajor) return std::make_unique<FloppyBackend>(path, access);
  return std::make_unique<BlockDeviceBackend>(path, access);
}

}  // namespace drives
