// The path calls of the C runtime taken over: mingw-w64's take the ANSI code
// page, so a name outside it (a Mac name with "é" on a Japanese system, "日本"
// on a Western one) would be opened wrongly or not at all. The programs hold
// every name in UTF-8; here it becomes UTF-16 for the wide calls.
//
// The link step of every Windows target redirects these names here
// (-Wl,--wrap, cmake/TrakkelWindows.cmake), the C++ library's own fopen (its
// file streams) too; stat goes through a macro in posix_names.h, as the
// runtime's is an import named by a macro.
#include <windows.h>
//
#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/windows/wide_text.h"

namespace {

int FailWith(DWORD code) {
  errno = trakkel_errno_of_windows_error(code);
  return -1;
}

// A folder listing: FindFirstFileW's handle and the entry handed out last.
struct WideFolder {
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found{};
  bool pending = false;  // `found` holds an entry not yet handed out
  struct dirent entry {};
};

// Windows refuses to open a folder as a file with "access denied", where a
// POSIX system says EISDIR: the same failure told by the same errno, so
// messages and the programs' choices (a refusal, not a retry) are alike.
void TellFolderAsSuch(const std::wstring& path) {
  if (errno != EACCES) return;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    errno = EISDIR;
}

// What CreateFileW does when the file is there or not, from the open flags.
DWORD DispositionOf(int flags) {
  if (flags & _O_CREAT) {
    if (flags & _O_EXCL) return CREATE_NEW;
    return (flags & _O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
  }
  return (flags & _O_TRUNC) ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

DWORD AccessOf(int flags) {
  switch (flags & (_O_RDONLY | _O_WRONLY | _O_RDWR)) {
    case _O_WRONLY:
      return GENERIC_WRITE;
    case _O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// fopen's mode as open flags; -1 for a mode fopen refuses.
int FlagsOfMode(const char* mode) {
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = _O_RDONLY;
      break;
    case 'w':
      flags = _O_WRONLY | _O_CREAT | _O_TRUNC;
      break;
    case 'a':
      flags = _O_WRONLY | _O_CREAT | _O_APPEND;
      break;
    default:
      return -1;
  }
  for (const char* c = mode + 1; *c != '\0'; ++c) {
    if (*c == '+') flags = (flags & ~(_O_RDONLY | _O_WRONLY)) | _O_RDWR;
    if (*c == 'x') flags |= _O_EXCL;
    if (*c == 't') flags |= _O_TEXT;
    if (*c == 'e' || *c == 'N') flags |= _O_NOINHERIT;
  }
  return flags;
}

// The letters of `mode` that _fdopen takes (no x, e, N: the open did them).
std::wstring FdopenMode(const char* mode) {
  std::wstring kept;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (std::strchr("rwa+bt", *c) != nullptr) kept += static_cast<wchar_t>(*c);
  }
  return kept;
}

}  // namespace

int common::OpenShared(const std::wstring& path, int flags, int mode) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, (flags & _O_NOINHERIT) ? FALSE : TRUE};
  const DWORD attributes =
      ((flags & _O_CREAT) && !(mode & _S_IWRITE)) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  const HANDLE handle = ::CreateFileW(path.c_str(), AccessOf(flags),
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      &inherit, DispositionOf(flags), attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    FailWith(::GetLastError());
    TellFolderAsSuch(path);
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   flags & (_O_APPEND | _O_TEXT | _O_NOINHERIT));
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  int mode = 0;
  if (flags & _O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  return common::OpenShared(common::Widen(path), flags, mode);
}

FILE* __wrap_fopen(const char* path, const char* mode) {
  const int flags = FlagsOfMode(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = common::OpenShared(common::Widen(path), flags, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = ::_wfdopen(fd, FdopenMode(mode).c_str());
  if (file == nullptr) ::_close(fd);
  return file;
}

int trakkel_stat(const char* path, struct stat* info) {
  return ::_wstat64(common::Widen(path).c_str(), info);
}

int trakkel_mkdir(const char* path) { return ::_wmkdir(common::Widen(path).c_str()); }

// As POSIX's rename: an existing file at `to` is replaced.
int __wrap_rename(const char* from, const char* to) {
  if (!::MoveFileExW(common::Widen(from).c_str(), common::Widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING))
    return FailWith(::GetLastError());
  return 0;
}

int __wrap_unlink(const char* path) { return ::_wunlink(common::Widen(path).c_str()); }
int __wrap_remove(const char* path) { return ::_wremove(common::Widen(path).c_str()); }
int __wrap_rmdir(const char* path) { return ::_wrmdir(common::Widen(path).c_str()); }
int __wrap_access(const char* path, int mode) {
  return ::_waccess(common::Widen(path).c_str(), mode);
}

DIR* __wrap_opendir(const char* path) {
  std::wstring pattern = common::Widen(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  auto* folder = new WideFolder;
  folder->search = ::FindFirstFileW(pattern.c_str(), &folder->found);
  if (folder->search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    delete folder;
    FailWith(code);
    return nullptr;
  }
  folder->pending = true;
  return reinterpret_cast<DIR*>(folder);
}

struct dirent* __wrap_readdir(DIR* listing) {
  auto* folder = reinterpret_cast<WideFolder*>(listing);
  for (;;) {
    if (!folder->pending && !::FindNextFileW(folder->search, &folder->found)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) FailWith(::GetLastError());
      return nullptr;
    }
    folder->pending = false;
    const std::string name = common::Narrow(folder->found.cFileName);
    // A name longer than the entry holds is left out rather than cut short.
    if (name.size() >= sizeof folder->entry.d_name) continue;
    std::memcpy(folder->entry.d_name, name.c_str(), name.size() + 1);
    folder->entry.d_namlen = static_cast<decltype(folder->entry.d_namlen)>(name.size());
    return &folder->entry;
  }
}

int __wrap_closedir(DIR* listing) {
  auto* folder = reinterpret_cast<WideFolder*>(listing);
  ::FindClose(folder->search);
  delete folder;
  return 0;
}

}  // extern "C"
