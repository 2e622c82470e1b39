#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// The dates of a Mac volume: seconds since 1904-01-01 00:00 in the local
// time of the Mac that wrote them, with no zone. Extracted files take them
// as the extracting machine's local time (as hfsutils does); the manifest
// prints them as stored.
namespace files {

// The Unix time of `mac_date` read as this machine's local time.
std::time_t MacDateToLocalUnix(std::uint32_t mac_date);

// "2026-12-21T01:12:03": ISO 8601 without an offset, as stored; "" for 0.
std::string MacDateIso(std::uint32_t mac_date);

// "2026-12-21 01:12"
std::string MacDateShort(std::uint32_t mac_date);

}  // namespace files
