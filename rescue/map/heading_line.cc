/*
 * Splits a heading record into its parts: HeadingLine gives the text behind the prefix, and once
 * the caller has scanned its numbers, RecordedName cuts out the name.
 */
#include "rescue/map/heading_line.h"

namespace rescue {

std::optional<std::string> HeadingLine(std::string_view map_text, std::string_view prefix) {
  for (std::size_t start = 0; start < map_text.size();) {
    std::size_t end = map_text.find('\n', start);
    // A last line without '\n' counts too; start then passes the size and ends the loop.
    if (end == std::string_view::npos) end = map_text.size();
    const std::string_view line = map_text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
  }
  return std::nullopt;
}

std::optional<std::string> RecordedName(const std::string& text, int name_at) {
  const auto name = static_cast<std::size_t>(name_at);
  if (name_at <= 0 || name >= text.size() || text[name] != ' ') return std::nullopt;
  return text.substr(name + 1);
}

}  // namespace rescue
