#include "drives/drive_status.h"

// A POSIX system's errors are all in the errno table of drive_status.cc.
namespace drives {

std::optional<std::uint8_t> SystemStatusOf(int, Step) { return std::nullopt; }

}  // namespace drives
