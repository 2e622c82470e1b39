#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The form's file (-f dc42, -f macbinary) a rescue last wrote, as its
// map's heading records it, so that a later run replaces that file only
// while it is still the one this rescue made:
//
//   # Form file:    1474644 bytes, modified 1734567890.123456789: disk.dc42
//
// A comment line, as ddrescue's tools expect of the heading.
namespace rescue {

struct FormRecord {
  std::string name;  // the file's name as the run wrote it
  std::int64_t size = 0;
  std::int64_t seconds = 0;  // its modification time
  long nanoseconds = 0;
  bool operator==(const FormRecord&) const = default;
};

// The record of the file at `path` as it is now; none when it isn't there
// or its name can't stand on one line.
std::optional<FormRecord> RecordOf(const std::string& path);

// The heading line (without "# ") and the record a map's text holds.
std::string FormRecordLine(const FormRecord& record);
std::optional<FormRecord> FindFormRecord(std::string_view map_text);
// Whether `line`, a line of a map without its '\n', is the one FindFormRecord
// reads (the first such line of the text).
bool IsFormRecordLine(std::string_view line);

}  // namespace rescue
