#include "drives/block_device_backend.h"
#include "drives/drive_binding.h"

namespace drives {

std::unique_ptr<DriveBackend> MakeDeviceBackend(const std::string& path, Access access, dev_t) {
  return std::make_unique<BlockDeviceBackend>(path, access);
}

}  // namespace drives
