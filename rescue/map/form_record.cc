/*
 * Takes a file's size and modification time as a record, writes it as a heading line and finds it
 * again in a map's text. FormRecordLine and FindFormRecord share one format and must change
 * together, or maps already written lose their record.
 */
#include "rescue/map/form_record.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "common/file_times.h"
#include "rescue/map/heading_line.h"

namespace rescue {
namespace {

constexpr std::string_view kPrefix = "# Form file: ";

}  // namespace

std::optional<FormRecord> RecordOf(const std::string& path) {
  struct stat info;
  // lstat looks at a link itself, not at its target, so a link is no regular file here and gets no
  // record.
  if (path.find_first_of("\r\n") != std::string::npos || ::lstat(path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const timespec modified = common::ModifiedAt(info);
  return FormRecord{path, info.st_size, modified.tv_sec, modified.tv_nsec};
}

std::string FormRecordLine(const FormRecord& record) {
  // Three numbers of 20 characters at most and 20 of fixed text fit with the end mark.
  char numbers[96];
  std::snprintf(numbers, sizeof numbers,
                "%" PRId64 " bytes, modified %" PRId64 ".%09ld: ", record.size, record.seconds,
                record.nanoseconds);
  return std::string(kPrefix.substr(2)) + numbers + record.name;
}

std::optional<FormRecord> FindFormRecord(std::string_view map_text) {
  const std::optional<std::string> text = HeadingLine(map_text, kPrefix);
  if (!text) return std::nullopt;
  std::int64_t size = 0, seconds = 0;
  long nanoseconds = 0;
  int name_at = 0;
  // %n isn't counted among the 3 and is stored only once the ':' has matched; without it name_at
  // stays 0, which RecordedName refuses.
  if (std::sscanf(text->c_str(), "%" SCNd64 " bytes, modified %" SCNd64 ".%9ld:%n", &size, &seconds,
                  &nanoseconds, &name_at) != 3) {
    return std::nullopt;
  }
  std::optional<std::string> name = RecordedName(*text, name_at);
  if (!name) return std::nullopt;
  return FormRecord{std::move(*name), size, seconds, nanoseconds};
}

bool IsFormRecordLine(std::string_view line) { return line.starts_with(kPrefix); }

}  // namespace rescue
