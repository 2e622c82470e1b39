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

#include "common/windows/wide_text.h"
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

// CreateFileW itself, for FILE_SHARE_DELETE, which the C runtime's open
// never asks for: without it no file could be renamed onto the path or the
// file removed while the back end holds it. A folder is told as EISDIR,
// as the runtime's open is (wide_paths_windows.cc).
int OpenMedium(const std::string& path, int flags) {
  if (flags & _O_CREAT) return ::open(path.c_str(), flags);
  const int access = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
  const DWORD desired = access == _O_RDWR     ? GENERIC_READ | GENERIC_WRITE
                        : access == _O_WRONLY ? GENERIC_WRITE
                                              : GENERIC_READ;
  const std::wstring wide = common::Widen(path);
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD refusal = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    errno = refusal == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & FILE_ATTRIBUTE_DIRECTORY)
                ? EISDIR
                : trakkel_errno_of_windows_error(refusal);
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                   _O_BINARY | (access == _O_RDONLY ? _O_RDONLY : 0));
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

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
