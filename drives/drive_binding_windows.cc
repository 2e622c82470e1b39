// Drives on Windows: A: and B: are the volumes \\.\A: and \\.\B:, used by
// offset like any block device (BlockDeviceBackend, through
// device_platform_windows.cc). A path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B
// may name another volume or device (\\.\X:, \\.\PhysicalDriveN) or an
// image file, as on Linux.
#include "drives/block_device_backend.h"
#include "drives/drive_binding.h"

namespace drives {

std::string SystemDrivePath(int drive) { return drive == 0 ? "\\\\.\\A:" : "\\\\.\\B:"; }

std::optional<dev_t> DeviceAt(const std::string& path) {
  const bool device = path.size() > 4 && (path[0] == '\\' || path[0] == '/') &&
                      (path[1] == '\\' || path[1] == '/') && path[2] == '.' &&
                      (path[3] == '\\' || path[3] == '/');
  if (!device) return std::nullopt;
  return static_cast<dev_t>(0);
}

std::unique_ptr<DriveBackend> MakeDeviceBackend(const std::string& path, Access access, dev_t) {
  return std::make_unique<BlockDeviceBackend>(path, access);
}

}  // namespace drives
