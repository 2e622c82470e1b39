/*
 * Runs losetup to put a block device over an image file, and again to detach it when the object
 * goes. The device name is the only state: it stays empty when losetup is absent or fails, and the
 * destructor then does nothing.
 */
#include "tests/support/loop_device.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/support/run_program.h"

namespace testing_support {
namespace {

std::string Losetup() {
  for (const char* path : {"/usr/sbin/losetup", "/sbin/losetup"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

}  // namespace

LoopDevice::LoopDevice(const std::string& file, std::vector<std::string> options) {
  if (Losetup().empty()) return;
  // --find picks a free device and --show prints its name, which is read below from the first line
  // of output.
  options.insert(options.begin(), {"--find", "--show"});
  options.push_back(file);
  RunOptions quiet;
  quiet.no_input = true;
  const RunResult made = RunProgram(Losetup(), options, quiet);
  if (made.exit_code == 0 && !made.out.empty()) device_ = made.out.substr(0, made.out.find('\n'));
}

LoopDevice::~LoopDevice() {
  if (device_.empty()) return;
  RunOptions quiet;
  quiet.no_input = true;
  RunProgram(Losetup(), {"--detach", device_}, quiet);
}

bool LoopDevice::SwapDisk(const std::string& file) const {
  const int loop = ::open(device_.c_str(), O_RDONLY | O_CLOEXEC);
  const int next = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // The kernel takes its own reference to the new file, so both descriptors can be closed
  // afterwards.
  const bool done = loop >= 0 && next >= 0 && ::ioctl(loop, LOOP_CHANGE_FD, next) == 0;
  if (next >= 0) ::close(next);
  if (loop >= 0) ::close(loop);
  return done;
}

}  // namespace testing_support
