#include <windows.h>
//
#include "common/file_times.h"
#include "common/windows/wide_text.h"

namespace common {
namespace {

// 100 ns ticks from 1601 to 1970.
constexpr std::int64_t kTicksTo1970 = 116444736000000000;

timespec FromTicks(std::int64_t ticks) {
  const std::int64_t since_1970 = ticks - kTicksTo1970;
  std::int64_t seconds = since_1970 / 10000000;
  std::int64_t rest = since_1970 % 10000000;
  if (rest < 0) {
    --seconds;
    rest += 10000000;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

}  // namespace

timespec ModifiedAt(const struct stat& info) { return timespec{info.st_mtime, 0}; }

// The CRT's st_ctime is the creation time there.
timespec ChangedAt(const struct stat& info) {
  return timespec{info.st_ctime > info.st_mtime ? info.st_ctime : info.st_mtime, 0};
}

// The later of the last write and the change time (FILE_BASIC_INFO's, which
// a program can set back only on purpose), as POSIX's ctime moves with both.
std::optional<timespec> ChangedAtName(const std::string& path) {
  const HANDLE handle =
      ::CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  FILE_BASIC_INFO basic{};
  const bool known =
      ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0;
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  const std::int64_t written = basic.LastWriteTime.QuadPart;
  const std::int64_t changed = basic.ChangeTime.QuadPart;
  return FromTicks(changed > written ? changed : written);
}

}  // namespace common
