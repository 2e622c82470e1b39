#pragma once
#include <sys/stat.h>
#include <time.h>

// When a file was last modified, to the nanosecond where the system keeps
// it (file_times_posix.cc: st_mtim; file_times_windows.cc: whole seconds,
// what the CRT's stat gives).
namespace common {

timespec ModifiedAt(const struct stat& info);

}  // namespace common
