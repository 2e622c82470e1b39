// The local time as a Mac date on a POSIX system: the zone's offset from
// localtime_r's tm_gmtoff.
#include "images/mac_date.h"

namespace images {

std::uint32_t MacDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a local zone the date is taken as UTC.
  const long offset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
  return MacDateFromUnix(now, offset);
}

}  // namespace images
