/*
 * Fills a sector with the text of its own place, over and over; the last copy is cut to the room
 * left, whatever the text's length.
 */
#include "rescue/read/marker.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace rescue {

std::array<std::uint8_t, drives::kSectorSize> UnreadMarker(int lba) {
  const std::string text = "TRAKKEL-RESCUE UNREAD " + drives::SectorName(lba);
  std::array<std::uint8_t, drives::kSectorSize> marker{};
  for (std::size_t at = 0; at < marker.size(); at += text.size()) {
    std::memcpy(marker.data() + at, text.data(), std::min(text.size(), marker.size() - at));
  }
  return marker;
}

}  // namespace rescue
