#include "drives/drive_status.h"

// Windows' errors as BIOS status bytes. Each Win32 error becomes an errno
// value first (common/windows/posix_names_windows.cc), so most of them
// reach the errno table of drive_status.cc:
//   ERROR_NOT_READY, ERROR_NO_MEDIA_IN_DRIVE     ENOMEDIUM  0x80
//   ERROR_FILE_NOT_FOUND (a letter with no drive,
//     what Wine gives), ERROR_PATH_NOT_FOUND     ENOENT     0x80
//   ERROR_WRITE_PROTECT                          EROFS      3 when writing
//   ERROR_ACCESS_DENIED                          EACCES     3 when writing
//   ERROR_CRC, ERROR_READ_FAULT, ERROR_IO_DEVICE EIO        0x10 when reading
// and the two that have no errno of their own are here:
//   ERROR_SECTOR_NOT_FOUND                       4
//   ERROR_MEDIA_CHANGED                          6
// A volume that can't be locked for writing (EVOLUMEINUSE, from
// LockForWriting) is kStatusInUse. Others are 0x20, as on Linux.
namespace drives {

std::optional<std::uint8_t> SystemStatusOf(int error, Step step) {
  if (error == EVOLUMEINUSE && step == Step::kOpenForWriting) return kStatusInUse;
  if (error == ESECTORNOTFOUND) return kStatusSectorNotFound;
  if (error == EMEDIUMCHANGED) return kStatusDiskChanged;
  return std::nullopt;
}

}  // namespace drives
