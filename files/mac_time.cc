#include "files/mac_time.h"

#include "images/mac_date.h"

namespace files {
namespace {

std::tm Fields(std::uint32_t mac_date) {
  const std::time_t as_utc =
      static_cast<std::time_t>(std::int64_t{mac_date} - images::kMacEpochToUnix);
  std::tm fields{};
  gmtime_r(&as_utc, &fields);
  return fields;
}

std::string Format(std::uint32_t mac_date, const char* format) {
  const std::tm fields = Fields(mac_date);
  char text[32] = "";
  std::strftime(text, sizeof text, format, &fields);
  return text;
}

}  // namespace

std::time_t MacDateToLocalUnix(std::uint32_t mac_date) {
  std::tm fields = Fields(mac_date);
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

std::string MacDateIso(std::uint32_t mac_date) {
  return mac_date == 0 ? "" : Format(mac_date, "%Y-%m-%dT%H:%M:%S");
}

std::string MacDateShort(std::uint32_t mac_date) {
  return mac_date == 0 ? "-" : Format(mac_date, "%Y-%m-%d %H:%M");
}

}  // namespace files
