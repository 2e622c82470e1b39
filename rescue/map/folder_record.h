#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The folder of files (--extract) a rescue last made, as its map's heading
// records it beside the form's file, so that a later run puts a new folder
// in its place only while it is still the one this rescue made:
//
//   # Files folder: inode 1234567, modified 1734567890.000000000: disk
//
// A folder is known by its inode and the latest change time (ctime) of
// anything in it, at any depth, and of its manifest: a file added, taken
// out or edited since moves that time, and then the folder is the user's,
// and kept.
namespace rescue {

struct FolderRecord {
  std::string name;  // the folder's path as the run made it
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;  // the latest change time in it
  long nanoseconds = 0;
  bool operator==(const FolderRecord&) const = default;
};

// The record of the folder at `path` as it is now; none when no folder (a
// link is none) is there or its name can't stand on one line.
std::optional<FolderRecord> FolderRecordOf(const std::string& path);

// The heading line (without "# ") and the record a map's text holds.
std::string FolderRecordLine(const FolderRecord& record);
std::optional<FolderRecord> FindFolderRecord(std::string_view map_text);
// Whether `line`, a line of a map without its '\n', is the one FindFolderRecord
// reads (the first such line of the text).
bool IsFolderRecordLine(std::string_view line);

}  // namespace rescue
