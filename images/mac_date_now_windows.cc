// The local time as a Mac date on Windows: localtime_s has no tm_gmtoff,
// so the zone's offset is the local time read back as if it were UTC.
#include "images/mac_date.h"

namespace images {

std::uint32_t MacDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a local zone the date is taken as UTC.
  if (::localtime_s(&local, &now) != 0) return MacDateFromUnix(now, 0);
  const std::time_t local_as_utc = ::_mkgmtime(&local);
  return MacDateFromUnix(now, local_as_utc == -1 ? 0 : static_cast<long>(local_as_utc - now));
}

}  // namespace images
