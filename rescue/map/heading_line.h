#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rescue {

// The text after `prefix` on the first line of a map's heading that starts
// with it ("# Form file: ", "# Files folder: "), or none: the records a
// rescue keeps of the files it made beside its map.
std::optional<std::string> HeadingLine(std::string_view map_text, std::string_view prefix);

// Of a record's text "NUMBERS: NAME", whose numbers end `name_at` bytes in
// (sscanf's %n after the ':'), the name; none when no blank and name follow.
std::optional<std::string> RecordedName(const std::string& text, int name_at);

}  // namespace rescue
