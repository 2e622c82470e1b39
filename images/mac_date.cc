/*
 * Adds the zone and epoch offsets to a Unix time in 64 bits, then clamps the sum to 32 bits.
 */
#include "images/mac_date.h"

#include <limits>

namespace images {

std::uint32_t MacDateFromUnix(std::time_t unix_time, long utc_offset) {
  const std::int64_t date = static_cast<std::int64_t>(unix_time) + utc_offset + kMacEpochToUnix;
  if (date < 0) return 0;
  if (date > std::numeric_limits<std::uint32_t>::max())
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(date);
}

}  // namespace images
