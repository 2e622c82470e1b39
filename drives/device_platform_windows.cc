// The block devices' system calls on Windows, on the handle behind the
// descriptor: the count of media changes (IOCTL_STORAGE_CHECK_VERIFY), the
// medium's size from the drive's geometry
// (IOCTL_DISK_GET_DRIVE_GEOMETRY), else from its length, else (where the
// system answers neither, as Wine does for a drive mapped to an image
// file) from where its end is, as for an image file.
#include <windows.h>
//
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>
#include <winioctl.h>

#include <cerrno>
#include <cstdint>

#include "drives/device_platform.h"

namespace drives {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool GeometryOf(int fd, DISK_GEOMETRY& geometry) {
  DWORD returned = 0;
  return ::DeviceIoControl(HandleOf(fd), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                           sizeof geometry, &returned, nullptr) &&
         returned >= sizeof geometry;
}

}  // namespace

// Writes go straight to the drive: a volume handle has no cache of its own
// beyond what FlushFileBuffers empties.
bool UseDirectTransfers(int) { return false; }

unsigned LogicalBlockSize(int fd) {
  DISK_GEOMETRY geometry{};
  return GeometryOf(fd, geometry) ? static_cast<unsigned>(geometry.BytesPerSector) : 0;
}

int MediumBytes(int fd, std::uint64_t* size) {
  DISK_GEOMETRY geometry{};
  if (GeometryOf(fd, geometry)) {
    *size = static_cast<std::uint64_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
            geometry.SectorsPerTrack * geometry.BytesPerSector;
    return 0;
  }
  const DWORD refusal = ::GetLastError();
  if (refusal == ERROR_NOT_READY || refusal == ERROR_NO_MEDIA_IN_DRIVE) return ENOMEDIUM;
  GET_LENGTH_INFORMATION length{};
  DWORD returned = 0;
  if (::DeviceIoControl(HandleOf(fd), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length,
                        sizeof length, &returned, nullptr)) {
    *size = static_cast<std::uint64_t>(length.Length.QuadPart);
    return 0;
  }
  LARGE_INTEGER end{};
  if (::GetFileSizeEx(HandleOf(fd), &end)) {
    *size = static_cast<std::uint64_t>(end.QuadPart);
    return 0;
  }
  const off_t at = ::lseek(fd, 0, SEEK_END);
  if (at < 0) return errno;
  *size = static_cast<std::uint64_t>(at);
  return 0;
}

// The drive's count of media changes, which IOCTL_STORAGE_CHECK_VERIFY
// gives where it has room for it; none where the system keeps no count (an
// image file, a drive Wine maps to one).
std::optional<std::uint64_t> MediumGeneration(int fd) {
  ULONG changes = 0;
  DWORD returned = 0;
  if (::DeviceIoControl(HandleOf(fd), IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, &changes,
                        sizeof changes, &returned, nullptr) &&
      returned == sizeof changes)
    return changes;
  return std::nullopt;
}

void DropCachedRange(int, off_t, off_t) {}

int LockForWriting(int fd) {
  DWORD returned = 0;
  if (::DeviceIoControl(HandleOf(fd), FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned,
                        nullptr))
    return 0;
  const DWORD refusal = ::GetLastError();
  // An image file named as the drive is no volume: nothing to lock.
  if (refusal == ERROR_INVALID_FUNCTION || refusal == ERROR_NOT_SUPPORTED ||
      refusal == ERROR_INVALID_PARAMETER)
    return 0;
  return EVOLUMEINUSE;
}

}  // namespace drives
