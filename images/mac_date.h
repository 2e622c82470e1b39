#pragma once
#include <cstdint>
#include <ctime>

// Macintosh dates: unsigned 32-bit counts of seconds since 1904-01-01 00:00
// local time, as HFS and MacBinary II store them. They run out on
// 2040-02-06 06:28:15.
namespace images {

// Seconds from 1904-01-01 to 1970-01-01, the start of Unix time.
inline constexpr std::int64_t kMacEpochToUnix = 2082844800;

// The Mac date of `unix_time` in a zone `utc_offset` seconds east of UTC.
// Times before 1904 give 0 and times after 2040 the last date, so a date
// never wraps round to a wrong one.
std::uint32_t MacDateFromUnix(std::time_t unix_time, long utc_offset);

// The current local time as a Mac date.
std::uint32_t MacDateNow();

}  // namespace images
