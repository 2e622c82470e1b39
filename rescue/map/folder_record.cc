#include "rescue/map/folder_record.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/file_identity.h"
#include "common/file_times.h"
#include "common/host_path.h"
#include "rescue/map/heading_line.h"

namespace rescue {
namespace {

constexpr std::string_view kPrefix = "# Files folder: ";

}  // namespace

std::optional<FolderRecord> FolderRecordOf(const std::string& path) {
  // Its identity and times by the system's own means: on Windows stat has
  // no inode and its times are whole seconds.
  common::FileIdentity folder;
  if (path.find_first_of("\r\n") != std::string::npos ||
      !common::IdentityOfName(path.c_str(), false, folder) || folder.type != S_IFDIR) {
    return std::nullopt;
  }
  const std::optional<timespec> changed = common::ChangedAtName(path);
  if (!changed) return std::nullopt;
  FolderRecord record{path, folder.inode, changed->tv_sec, changed->tv_nsec};
  const auto take = [&](const timespec& entry_changed) {
    if (entry_changed.tv_sec > record.seconds ||
        (entry_changed.tv_sec == record.seconds && entry_changed.tv_nsec > record.nanoseconds)) {
      record.seconds = entry_changed.tv_sec;
      record.nanoseconds = entry_changed.tv_nsec;
    }
  };
  // Everything in it, at any depth (links not followed), and its manifest:
  // a change anywhere, which moves the change time of what it touched and
  // no one can set back, is the user's work. A part that can't be looked
  // at can't be known unchanged.
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator entry(common::HostPath(path), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::optional<timespec> entry_changed = common::ChangedAtName(entry->path().string());
    if (!entry_changed) return std::nullopt;
    take(*entry_changed);
  }
  if (error) return std::nullopt;
  if (const std::optional<timespec> manifest = common::ChangedAtName(path + ".manifest.csv"))
    take(*manifest);
  return record;
}

std::string FolderRecordLine(const FolderRecord& record) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers,
                "inode %" PRIu64 ", modified %" PRId64 ".%09ld: ", record.inode, record.seconds,
                record.nanoseconds);
  return std::string(kPrefix.substr(2)) + numbers + record.name;
}

std::optional<FolderRecord> FindFolderRecord(std::string_view map_text) {
  const std::optional<std::string> text = HeadingLine(map_text, kPrefix);
  if (!text) return std::nullopt;
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  int name_at = 0;
  if (std::sscanf(text->c_str(), "inode %" SCNu64 ", modified %" SCNd64 ".%9ld:%n", &inode,
                  &seconds, &nanoseconds, &name_at) != 3) {
    return std::nullopt;
  }
  std::optional<std::string> name = RecordedName(*text, name_at);
  if (!name) return std::nullopt;
  return FolderRecord{std::move(*name), inode, seconds, nanoseconds};
}

bool IsFolderRecordLine(std::string_view line) { return line.starts_with(kPrefix); }

}  // namespace rescue
