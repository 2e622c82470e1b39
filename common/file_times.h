#pragma once
#include <sys/stat.h>
#include <time.h>

#include <optional>
#include <string>

// When a file was last modified, to the nanosecond where the system keeps
// it (file_times_posix.cc: st_mtim; file_times_windows.cc: whole seconds,
// what the CRT's stat gives).
namespace common {

timespec ModifiedAt(const struct stat& info);
// When its status last changed (POSIX: st_ctim, which no one can set back;
// Windows has no such time: there it is the later of the creation and
// modification times, to the second).
timespec ChangedAt(const struct stat& info);
// The change time of what `path` names itself (a link not followed), to
// the system's finest grain: Windows keeps one too, to 100 ns, which its
// C runtime's stat leaves out. None when nothing is there.
std::optional<timespec> ChangedAtName(const std::string& path);

}  // namespace common
