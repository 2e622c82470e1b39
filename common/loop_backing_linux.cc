#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include "common/loop_backing.h"

namespace common {
namespace {

constexpr unsigned kLoopMajor = 7;  // Linux's loop block devices

}  // namespace

bool MayBeLoopDevice(dev_t rdev) { return major(rdev) == kLoopMajor; }

void FindLoopBacking(int fd, FileIdentity& file) {
  struct loop_info64 info {};
  if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0) return;  // unbound, or no loop device
  file.backed = true;
  file.backing_device = static_cast<dev_t>(info.lo_device);
  file.backing_inode = static_cast<ino_t>(info.lo_inode);
}

}  // namespace common
