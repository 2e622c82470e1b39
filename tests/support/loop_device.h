#pragma once
#include <string>
#include <vector>

namespace testing_support {

// A loop device over an image file for the life of the object, made with
// losetup (root only): a real block device for the drive back ends.
// device() is empty when none could be made; tests then skip.
class LoopDevice {
 public:
  // `options` for losetup, e.g. {"--read-only"}, {"--sector-size", "4096"}.
  LoopDevice(const std::string& file, std::vector<std::string> options = {});
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& device() const { return device_; }
  // Puts `file` (of the same size) behind the device, as a drive gets
  // another disk; the kernel counts it a change of medium. Only a read-only
  // loop device takes another file. False when that fails.
  bool SwapDisk(const std::string& file) const;

 private:
  std::string device_;
};

}  // namespace testing_support
