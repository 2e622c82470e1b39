#pragma once
#include <sys/types.h>

#include "common/file_identity.h"

// The file behind a loop device: the one platform-bound piece of telling
// files apart (loop_backing_linux.cc, loop_backing_other.cc).
namespace common {

// Whether the block device `rdev` may be a loop device, worth opening to ask
// for its backing file.
bool MayBeLoopDevice(dev_t rdev);

// Fills the backing fields of `file` from the loop device open at `fd`;
// leaves them unset for any other device or a loop device without a file.
void FindLoopBacking(int fd, FileIdentity& file);

}  // namespace common
