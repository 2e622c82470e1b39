#include "rescue/map/form_record.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "common/file_times.h"

namespace rescue {
namespace {

constexpr std::string_view kPrefix = "# Form file: ";

}  // namespace

std::optional<FormRecord> RecordOf(const std::string& path) {
  struct stat info;
  if (path.find_first_of("\r\n") != std::string::npos || ::lstat(path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const timespec modified = common::ModifiedAt(info);
  return FormRecord{path, info.st_size, modified.tv_sec, modified.tv_nsec};
}

std::string FormRecordLine(const FormRecord& record) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers,
                "%" PRId64 " bytes, modified %" PRId64 ".%09ld: ", record.size, record.seconds,
                record.nanoseconds);
  return std::string(kPrefix.substr(2)) + numbers + record.name;
}

std::optional<FormRecord> FindFormRecord(std::string_view map_text) {
  for (std::size_t start = 0; start < map_text.size();) {
    std::size_t end = map_text.find('\n', start);
    if (end == std::string_view::npos) end = map_text.size();
    const std::string line(map_text.substr(start, end - start));
    start = end + 1;
    if (!line.starts_with(kPrefix)) continue;
    FormRecord record;
    std::int64_t size = 0, seconds = 0;
    long nanoseconds = 0;
    int name_at = 0;
    if (std::sscanf(line.c_str() + kPrefix.size(),
                    "%" SCNd64 " bytes, modified %" SCNd64 ".%9ld:%n", &size, &seconds,
                    &nanoseconds, &name_at) != 3 ||
        name_at == 0) {
      return std::nullopt;
    }
    const std::size_t name = kPrefix.size() + static_cast<std::size_t>(name_at);
    if (name >= line.size() || line[name] != ' ') return std::nullopt;
    record.name = line.substr(name + 1);
    record.size = size;
    record.seconds = seconds;
    record.nanoseconds = nanoseconds;
    return record;
  }
  return std::nullopt;
}

}  // namespace rescue
