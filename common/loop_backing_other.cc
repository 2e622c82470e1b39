#include "common/loop_backing.h"

// Systems without Linux loop devices: a block device is told apart by its
// device number alone.
namespace common {

bool MayBeLoopDevice(dev_t) { return false; }

void FindLoopBacking(int, FileIdentity&) {}

}  // namespace common
