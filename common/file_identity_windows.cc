// Which file a name reaches on Windows: the volume's serial number and the
// file's index (GetFileInformationByHandle). The CRT's stat has no inode
// (st_ino is always 0), so by stat alone every file of a drive would be the
// same file. A hard link has the index of its file. Consoles, pipes and
// NUL are told by the handle's type: a console or NUL keeps nothing, so it
// is the null device here, never the same as anything.
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/file_identity.h"
#include "common/windows/wide_text.h"

namespace common {
namespace {

// The rdev of what keeps nothing: consoles and NUL.
constexpr DeviceNumber kNothingKept = 1;

std::optional<FileIdentity> FromHandle(HANDLE handle) {
  FileIdentity file;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      file.type = S_IFCHR;
      file.rdev = kNothingKept;
      return file;
    case FILE_TYPE_PIPE:
      file.type = S_IFIFO;
      file.inode = reinterpret_cast<std::uintptr_t>(handle);
      return file;
    case FILE_TYPE_DISK:
      break;
    default:
      return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) {
    // A volume (\\.\A:) answers no file information: a device, named by
    // its volume serial number where the system gives one.
    file.type = S_IFBLK;
    file.rdev = reinterpret_cast<std::uintptr_t>(handle);
    return file;
  }
  file.device = information.dwVolumeSerialNumber;
  file.inode =
      (static_cast<InodeNumber>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  file.type = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? S_IFDIR : S_IFREG;
  return file;
}

bool IsVolumePath(const std::string& path) {
  return path.size() >= 4 &&
         (path.compare(0, 4, "\\\\.\\") == 0 || path.compare(0, 4, "//./") == 0);
}

}  // namespace

bool IsNullDevice(const FileIdentity& file) {
  return file.type == S_IFCHR && file.rdev == kNothingKept;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // No access asked for: a file open elsewhere, even for writing, is looked
  // at all the same; folders need the backup flag.
  const HANDLE handle =
      ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = trakkel_errno_of_windows_error(::GetLastError());
    return std::nullopt;
  }
  // A file removed while another program holds it stays at its name until
  // that program lets go, yet nothing can open it: it is gone already.
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      standard.DeletePending) {
    ::CloseHandle(handle);
    errno = ENOENT;
    return std::nullopt;
  }
  std::optional<FileIdentity> file = FromHandle(handle);
  ::CloseHandle(handle);
  if (file && IsVolumePath(path)) {
    // A drive: the same letter is the same device, whatever the handle.
    file->type = S_IFBLK;
    file->rdev = std::hash<std::string>{}(path);
  }
  return file;
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return FromHandle(handle);
}

// A console control handler runs on a thread of its own, so allocating
// here is safe. A reparse point (a symbolic link, a junction) is opened as
// itself when links are not followed.
bool IdentityOfName(const char* path, bool follow_links, FileIdentity& file) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle =
      ::CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::optional<FileIdentity> found = FromHandle(handle);
  BY_HANDLE_FILE_INFORMATION information;
  if (found && !follow_links && ::GetFileInformationByHandle(handle, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    found->type = S_IFLNK;
  }
  ::CloseHandle(handle);
  if (!found) return false;
  file = *found;
  return true;
}

bool NamesSpecialFile(const std::string& path) {
  const std::optional<FileIdentity> file = IdentityOfPath(path);
  return file && IsSpecialFile(*file);
}

}  // namespace common
