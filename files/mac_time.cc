#include "files/mac_time.h"

#include "images/mac_date.h"

namespace files {
namespace {

// The calendar fields of `mac_date` as stored, worked out here rather than
// by gmtime: the dates before 1970 that Mac volumes hold (their epoch is
// 1904) are a negative time_t, which Windows' gmtime refuses.
std::tm Fields(std::uint32_t mac_date) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t seconds = std::int64_t{mac_date} - images::kMacEpochToUnix;
  const std::int64_t in_day = (seconds % kDay + kDay) % kDay;
  // Days since 0000-03-01, years counted from March so that the leap day
  // ends one; 400 years are 146097 days. Mac dates are all after 1904.
  const std::int64_t days = (seconds - in_day) / kDay + 719468;
  const std::int64_t era = days / 146097, of_era = days % 146097;
  const std::int64_t year_of_era =
      (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const std::int64_t day_of_year =
      of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  std::tm fields{};
  fields.tm_year = static_cast<int>(era * 400 + year_of_era + (month <= 2) - 1900);
  fields.tm_mon = static_cast<int>(month - 1);
  fields.tm_mday = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  fields.tm_hour = static_cast<int>(in_day / 3600);
  fields.tm_min = static_cast<int>(in_day / 60 % 60);
  fields.tm_sec = static_cast<int>(in_day % 60);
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
  if (const std::time_t local = std::mktime(&fields); local != -1) return local;
  // Windows' mktime gives up before 1970: such a date takes the zone's
  // offset of 1970-01-02, a day in, so that any zone has it.
  constexpr std::int64_t kDay = 86400;
  std::tm first_day = Fields(static_cast<std::uint32_t>(images::kMacEpochToUnix + kDay));
  first_day.tm_isdst = -1;
  const std::int64_t east_of_utc = kDay - std::int64_t{std::mktime(&first_day)};
  return static_cast<std::time_t>(std::int64_t{mac_date} - images::kMacEpochToUnix - east_of_utc);
}

std::string MacDateIso(std::uint32_t mac_date) {
  return mac_date == 0 ? "" : Format(mac_date, "%Y-%m-%dT%H:%M:%S");
}

std::string MacDateShort(std::uint32_t mac_date) {
  return mac_date == 0 ? "-" : Format(mac_date, "%Y-%m-%d %H:%M");
}

}  // namespace files
