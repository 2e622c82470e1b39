#pragma once
#include <array>
#include <cstdint>

#include "drives/geometry.h"

namespace rescue {

// What an unread sector holds in the image: the text
// "TRAKKEL-RESCUE UNREAD c27 h1 s06" (32 bytes) sixteen times over, so it
// fills the 512 bytes exactly. It names the sector's own place, so a marker
// copied or shifted elsewhere shows as such, and no disk holds it by
// chance. A later run that reads the sector writes the data over it.
std::array<std::uint8_t, drives::kSectorSize> UnreadMarker(int lba);

}  // namespace rescue
