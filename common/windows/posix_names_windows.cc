// The POSIX calls of posix_names.h on Win32: every descriptor is the CRT's,
// and each call works on the handle behind it (_get_osfhandle).
#include <windows.h>
//
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <winioctl.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

#include "common/windows/wide_text.h"

namespace {

// One row of the table that trakkel_errno_of_windows_error searches.
struct WindowsErrno {
  DWORD code;
  int error;
};

// What each Win32 error is as an errno value; the drive back ends tell the
// diskette's states apart by these (drives/drive_status.cc).
constexpr WindowsErrno kWindowsErrnos[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_UNIT, ENODEV},
    {ERROR_NOT_READY, ENOMEDIUM},
    {ERROR_NO_MEDIA_IN_DRIVE, ENOMEDIUM},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_DRIVE_LOCKED, EBUSY},
    {ERROR_CRC, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_SECTOR_NOT_FOUND, ESECTORNOTFOUND},
    {ERROR_MEDIA_CHANGED, EMEDIUMCHANGED},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_INVALID_FUNCTION, ENOTSUP},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_LINKS, EMLINK},
};

// Gives -1 so that a call can set errno and fail in one statement; the callers that return a bool
// or a pointer drop the value.
int FailWith(DWORD code) {
  errno = trakkel_errno_of_windows_error(code);
  return -1;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The path of the file or folder open as `handle`; false with errno set.
bool PathOfHandle(HANDLE handle, std::wstring& path) {
  path.assign(32768, L'\0');
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle, path.data(), 32768, FILE_NAME_NORMALIZED);
  // A result at or above the buffer's size is the room needed, not a length written, so the buffer
  // then holds no usable path.
  if (length == 0 || length >= 32768) {
    FailWith(::GetLastError());
    return false;
  }
  path.resize(length);
  return true;
}

// The path of the folder open at `dir`, or the name as it stands.
bool PathAt(int dir, const char* name, std::wstring& path) {
  std::wstring wide_name = common::Widen(name);
  // As in POSIX, an absolute name makes `dir` irrelevant, so an invalid `dir` is no error with
  // one. The test for '\0' comes first so that name[1] is not read past the end of an empty name.
  const bool absolute = (name[0] != '\0' && name[1] == ':') || name[0] == '/' || name[0] == '\\';
  if (dir == AT_FDCWD || absolute) {
    path = wide_name;
    return true;
  }
  const HANDLE folder = HandleOf(dir);
  if (folder == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  if (!PathOfHandle(folder, path)) return false;
  path += L'\\';
  path += wide_name;
  return true;
}

// The constant is the number of seconds from 1601 to 1970. Second 0 with 250 ns gives
// 116444736000000000 + 2 ticks: the 50 ns left over are dropped.
FILETIME FileTimeOf(const timespec& time) {
  // 100 ns steps since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.tv_sec) + 11644473600ull) * 10000000ull +
      static_cast<std::uint64_t>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A null `times` sets both times to now. SetFileTime leaves alone a time whose pointer is null,
// which is how UTIME_OMIT and the creation time are handled. The clock is read once, so two times
// set to now are equal.
int SetTimes(HANDLE file, const timespec times[2]) {
  FILETIME access{}, modification{};
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // The pointer returned is to the caller's `into`, which must live until SetFileTime has run.
  const auto pick = [&](const timespec& time, FILETIME& into) -> FILETIME* {
    if (time.tv_nsec == UTIME_OMIT) return nullptr;
    into = time.tv_nsec == UTIME_NOW ? now : FileTimeOf(time);
    return &into;
  };
  FILETIME* access_at = times ? pick(times[0], access) : &now;
  FILETIME* modified_at = times ? pick(times[1], modification) : &now;
  if (!::SetFileTime(file, nullptr, access_at, modified_at)) return FailWith(::GetLastError());
  return 0;
}

// A transfer at an offset moves a synchronous handle's position: put back
// for pread and pwrite, which leave it alone.
class PositionKept {
 public:
  explicit PositionKept(HANDLE file) : file_(file) {
    // A move by 0 from the current place changes nothing and only reports the position. If it
    // fails, kept_ is FALSE and the destructor moves nothing.
    kept_ = ::SetFilePointerEx(file_, LARGE_INTEGER{}, &position_, FILE_CURRENT);
  }
  // Runs after pread or pwrite has worked out its return value, so this call can't overwrite the
  // GetLastError code they report.
  ~PositionKept() {
    if (kept_) ::SetFilePointerEx(file_, position_, nullptr, FILE_BEGIN);
  }
  PositionKept(const PositionKept&) = delete;
  PositionKept& operator=(const PositionKept&) = delete;

 private:
  HANDLE file_;
  LARGE_INTEGER position_{};
  BOOL kept_ = FALSE;
};

// The ending signals, from the console's control events.
std::atomic<void (*)(int)> handlers[SIGXFSZ + 1];
// Signal n is bit n, as sigaddset sets it: SIGINT, 2, is the value 4. Atomic because control
// events arrive on a thread of their own.
std::atomic<unsigned long long> blocked{0};
// Signals that came while blocked, one bit each: several Ctrl+C in that time are delivered as one.
std::atomic<unsigned long long> pending{0};

// The handler runs on the calling thread, either the console's event thread or the one that called
// sigprocmask. A signal with no handler set ends the process with 128 + its number, so 130 for
// SIGINT.
void Deliver(int signal) {
  void (*handler)(int) = handlers[signal].load();
  if (handler == SIG_DFL || handler == nullptr) ::ExitProcess(128 + signal);
  if (handler != SIG_IGN) handler(signal);
}

// Windows calls this on a separate thread. For Ctrl+C and Ctrl+Break, TRUE keeps the system's
// default handler from ending the program, also when the signal is only noted in `pending`.
BOOL WINAPI OnControlEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT
                     : event == CTRL_CLOSE_EVENT                        ? SIGHUP
                                                                        : SIGTERM;
  if (blocked.load() & (1ull << signal)) {
    pending.fetch_or(1ull << signal);
    return TRUE;
  }
  Deliver(signal);
  return TRUE;
}

// The CRT has to be given a function to get this exit code from raise(), as its own SIG_DFL would
// end the run with another. _exit runs no atexit functions.
extern "C" void EndBySignal(int signal) { ::_exit(128 + signal); }

}  // namespace

extern "C" {

int trakkel_errno_of_windows_error(unsigned long code) {
  for (const WindowsErrno& entry : kWindowsErrnos) {
    if (entry.code == code) return entry.error;
  }
  // A code the table lacks still has to be an error, so it becomes the general EIO.
  return EIO;
}

int sigemptyset(sigset_t* set) {
  *set = 0;
  return 0;
}

// The same bit layout as `blocked` and `pending`, which lets sigprocmask combine a set with them
// directly.
int sigaddset(sigset_t* set, int signal) {
  *set |= 1ull << signal;
  return 0;
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  if (signal <= 0 || signal > SIGXFSZ) {
    errno = EINVAL;
    return -1;
  }
  // Only the handler is stored by this call, so the old mask and flags are reported as 0.
  if (old) *old = {handlers[signal].load(), 0, 0};
  if (!action) return 0;
  // A static is initialized once, even with several threads here, so OnControlEvent is registered
  // a single time, at the first call that brings an action. Until then console events take the
  // system's own course.
  static const bool installed = ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
  (void)installed;
  handlers[signal].store(action->sa_handler);
  // raise() of the CRT's own signals: their default ends the run as a
  // signal would, 128 + its number.
  if (signal == SIGINT || signal == SIGTERM) {
    ::signal(signal, action->sa_handler == SIG_DFL ? EndBySignal : action->sa_handler);
  }
  return 0;
}

// With a null `set` this only reports the mask and delivers nothing. Otherwise signals that waited
// and are no longer blocked are delivered before it returns. Example: with SIGINT blocked, Ctrl+C
// sets `pending` to 4; unblocking it makes `ready` 4 and the handler runs here.
int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  if (old) *old = static_cast<sigset_t>(blocked.load());
  if (!set) return 0;
  if (how == SIG_BLOCK) blocked.fetch_or(*set);
  if (how == SIG_UNBLOCK) blocked.fetch_and(~static_cast<unsigned long long>(*set));
  if (how == SIG_SETMASK) blocked.store(*set);
  const unsigned long long ready = pending.load() & ~blocked.load();
  for (int signal = 1; signal <= SIGXFSZ; ++signal) {
    if ((ready & (1ull << signal)) == 0) continue;
    // Cleared before the delivery, so that a handler which calls sigprocmask itself doesn't get
    // the same signal again.
    pending.fetch_and(~(1ull << signal));
    Deliver(signal);
  }
  return 0;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  const PositionKept kept(file);
  // On a synchronous handle the OVERLAPPED only carries the offset, in two halves: 0x100000010 is
  // OffsetHigh 1 and Offset 0x10. ReadFile still returns when the transfer is done.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD done = 0;
  // ReadFile counts in a DWORD, so one call moves at most 1 GiB. A larger request gives a short
  // count, and the caller must go on from there.
  const DWORD asked = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
  if (!::ReadFile(file, buffer, asked, &done, &at)) {
    const DWORD code = ::GetLastError();
    // With an OVERLAPPED given, a read that starts at the end of the file fails with this code;
    // POSIX returns 0 bytes there.
    if (code == ERROR_HANDLE_EOF) return 0;
    return FailWith(code);
  }
  return static_cast<ssize_t>(done);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  const PositionKept kept(file);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD done = 0;
  // The same limit as in pread: a larger request is written in part, and the count returned tells
  // how much.
  const DWORD asked = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
  if (!::WriteFile(file, buffer, asked, &done, &at)) return FailWith(::GetLastError());
  return static_cast<ssize_t>(done);
}

// Only the descriptor is checked. F_GETFD reports FD_CLOEXEC whatever the flags of the open were;
// the other commands change nothing and return 0.
int fcntl(int fd, int command, ...) {
  if (HandleOf(fd) == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  return command == F_GETFD ? FD_CLOEXEC : 0;
}

int fsync(int fd) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  // FlushFileBuffers needs a handle with write access, so a descriptor open for reading only fails
  // here with EACCES.
  if (!::FlushFileBuffers(file)) {
    const DWORD code = ::GetLastError();
    // A console or a pipe holds nothing to flush.
    if (code == ERROR_INVALID_HANDLE || code == ERROR_INVALID_FUNCTION) return 0;
    return FailWith(code);
  }
  return 0;
}

int fdatasync(int fd) { return fsync(fd); }

// Succeeds without looking at the descriptor or the mode.
int fchmod(int, mode_t) { return 0; }

int link(const char* existing, const char* name) {
  // CreateHardLinkW takes the new name first, the reverse of link's order.
  if (!::CreateHardLinkW(common::Widen(name).c_str(), common::Widen(existing).c_str(), nullptr))
    return FailWith(::GetLastError());
  return 0;
}

// `stat` is a macro in this build, so this ends in trakkel_stat and takes the path as UTF-8.
int lstat(const char* path, struct stat* info) { return ::stat(path, info); }

// The template must end in "XXXXXX" and be writable: the six letters are replaced in place, and
// the caller finds the file's name there. The flags are ignored.
int mkostemp(char* name_template, int) {
  const std::size_t length = std::strlen(name_template);
  if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // The process id sits in the upper half, so two programs that start in the same clock tick try
  // different names.
  std::uint64_t seed =
      ::GetTickCount64() ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Each attempt steps the generator once. The letters come from bit 20 upwards, six bits
    // further for each, because the lowest bits of such a generator repeat in short cycles.
    std::uint64_t bits = seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    for (std::size_t at = length - 6; at < length; ++at, bits >>= 6)
      name_template[at] = kLetters[(bits >> 20) % 36];
    const int fd =
        ::open(name_template, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    // _O_EXCL makes the check and the creation one step, so a name already taken fails with
    // EEXIST. Only that is worth another name; any other error would come back each time.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

char* mkdtemp(char* name_template) {
  const std::size_t length = std::strlen(name_template);
  if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  std::uint64_t seed =
      ::GetTickCount64() ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::uint64_t bits = seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    for (std::size_t at = length - 6; at < length; ++at, bits >>= 6)
      name_template[at] = "abcdefghijklmnopqrstuvwxyz0123456789"[(bits >> 20) % 36];
    // Making the folder is itself the test whether the name is free, so no other program can take
    // it in between.
    if (trakkel_mkdir(name_template) == 0) return name_template;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

int setenv(const char* name, const char* value, int overwrite) {
  // A variable that is already set stays as it is, and that counts as success.
  if (!overwrite && std::getenv(name)) return 0;
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

int unsetenv(const char* name) { return ::_putenv_s(name, "") == 0 ? 0 : -1; }

int symlink(const char*, const char*) {
  errno = ENOSYS;
  return -1;
}

int mkfifo(const char*, mode_t) {
  errno = ENOSYS;
  return -1;
}

int openat(int dir, const char* name, int flags, ...) {
  int mode = 0;
  // The mode is passed only along with O_CREAT; reading it without would be undefined.
  if (flags & O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  std::wstring path;
  if (!PathAt(dir, name, path)) return -1;
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The rights asked for are just
  // those on attributes: enough to find the path again in PathAt and to set times in futimens, and
  // no conflict with the handle LockFolder holds.
  if (flags & O_DIRECTORY) {
    const HANDLE folder =
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return FailWith(::GetLastError());
    BY_HANDLE_FILE_INFORMATION information;
    // The flag opens plain files as well, so the attribute decides whether this is a folder.
    if (!::GetFileInformationByHandle(folder, &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::CloseHandle(folder);
      errno = ENOTDIR;
      return -1;
    }
    // From here the descriptor owns the handle and closing it closes both. Only when no descriptor
    // was made is the handle still ours to close.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(folder), _O_RDONLY);
    if (fd < 0) ::CloseHandle(folder);
    return fd;
  }
  return common::OpenShared(path, flags & ~O_DIRECTORY, mode);
}

int mkdirat(int dir, const char* name, mode_t) {
  std::wstring path;
  if (!PathAt(dir, name, path)) return -1;
  // The CRT call sets errno itself, so FailWith is not needed.
  return ::_wmkdir(path.c_str());
}

int fstatat(int dir, const char* name, struct stat* info, int) {
  std::wstring path;
  if (!PathAt(dir, name, path)) return -1;
  // Back to UTF-8, as trakkel_stat, behind the macro, widens the name itself.
  return ::stat(common::Narrow(path).c_str(), info);
}

int futimens(int fd, const struct timespec times[2]) {
  // Setting times needs the right to write attributes. A descriptor open for writing has it, as
  // has a folder's from openat; one open for reading only fails.
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  return SetTimes(file, times);
}

int utimensat(int dir, const char* name, const struct timespec times[2], int) {
  std::wstring path;
  if (!PathAt(dir, name, path)) return -1;
  // Asks for nothing but the right to write attributes, and the backup flag lets the path be a
  // folder too.
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailWith(::GetLastError());
  const int result = SetTimes(file, times);
  ::CloseHandle(file);
  return result;
}

struct tm* localtime_r(const time_t* time, struct tm* result) {
  // localtime_s takes its arguments in the opposite order and returns an error number, not a
  // pointer.
  return ::localtime_s(result, time) == 0 ? result : nullptr;
}

struct tm* gmtime_r(const time_t* time, struct tm* result) {
  return ::gmtime_s(result, time) == 0 ? result : nullptr;
}

// A folder takes no byte-range lock. Its lock is a second handle on it
// asking for the right to add files (the folder's "write data") and
// sharing no such right: while it is open, every other such open fails
// with a sharing violation, kept by the file system itself, so across
// sessions and on a network share too. Listing the folder, its
// attributes, and making, renaming or removing files in it ask for no such
// right of the folder, so nothing else is kept out. Closed by LOCK_UN or
// when the process ends.
std::mutex folder_locks_mutex;
// The lock handles this process holds, by volume serial number and file index, so different
// descriptors or paths of one folder meet in one entry. The map owns the handles; use it only
// under folder_locks_mutex.
std::map<std::pair<DWORD, std::uint64_t>, HANDLE> folder_locks;

static int LockFolder(HANDLE folder, const BY_HANDLE_FILE_INFORMATION& information, int operation) {
  // The two halves of the index are joined into one number: high 1 and low 2 make 0x100000002.
  const std::pair<DWORD, std::uint64_t> key{
      information.dwVolumeSerialNumber,
      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
  const std::lock_guard<std::mutex> guard(folder_locks_mutex);
  const auto held = folder_locks.find(key);
  if (operation & LOCK_UN) {
    // Unlocking a folder that isn't locked is no error.
    if (held == folder_locks.end()) return 0;
    ::CloseHandle(held->second);
    folder_locks.erase(held);
    return 0;
  }
  // Locks belong to the process and are not counted: a second request through any descriptor
  // succeeds at once, and a single LOCK_UN ends them all. LOCK_SH and LOCK_EX are the same here.
  if (held != folder_locks.end()) return 0;  // ours already
  std::wstring path;
  if (!PathOfHandle(folder, path)) return -1;
  // Nothing announces that the other handle was closed, so a request without LOCK_NB tries again
  // every 100 ms.
  for (;;) {
    const HANDLE lock =
        ::CreateFileW(path.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      folder_locks[key] = lock;
      return 0;
    }
    const DWORD refusal = ::GetLastError();
    // Only a sharing violation means that the lock is taken. Any other refusal, such as no right
    // to add files, wouldn't pass by waiting.
    if (refusal != ERROR_SHARING_VIOLATION) return FailWith(refusal);
    if (operation & LOCK_NB) {
      errno = EWOULDBLOCK;
      return -1;
    }
    ::Sleep(100);
  }
}

int flock(int fd, int operation) {
  const HANDLE file = HandleOf(fd);
  if (file == INVALID_HANDLE_VALUE) return FailWith(ERROR_INVALID_HANDLE);
  BY_HANDLE_FILE_INFORMATION information;
  if (::GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return LockFolder(file, information, operation);
  // Offset 0 with the greatest length in both halves covers the whole file, however it grows.
  // UnlockFileEx must be given exactly the range that was locked, so both calls use the same
  // values.
  OVERLAPPED whole{};
  if (operation & LOCK_UN) {
    if (!::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole)) return FailWith(::GetLastError());
    return 0;
  }
  // Without the exclusive flag LockFileEx takes a shared lock, so LOCK_SH needs no flag of its
  // own.
  DWORD how = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
  if (operation & LOCK_NB) how |= LOCKFILE_FAIL_IMMEDIATELY;
  if (!::LockFileEx(file, how, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD code = ::GetLastError();
    // Caught before FailWith, whose table would turn a lock violation into EBUSY, while flock's
    // callers expect EWOULDBLOCK.
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
      errno = EWOULDBLOCK;
      return -1;
    }
    return FailWith(code);
  }
  return 0;
}

int ioctl(int fd, unsigned long request, ...) {
  if (request != TIOCGWINSZ) {
    errno = ENOTTY;
    return -1;
  }
  va_list arguments;
  va_start(arguments, request);
  winsize* size = va_arg(arguments, winsize*);
  va_end(arguments);
  // The size is the visible window's, not the scroll buffer's, and its edges are inclusive: Left 0
  // and Right 79 are 80 columns.
  CONSOLE_SCREEN_BUFFER_INFO console;
  // Fails for a file or a pipe, and ENOTTY then tells the caller that there is no console width.
  if (!::GetConsoleScreenBufferInfo(HandleOf(fd), &console)) {
    errno = ENOTTY;
    return -1;
  }
  *size = {static_cast<unsigned short>(console.srWindow.Bottom - console.srWindow.Top + 1),
           static_cast<unsigned short>(console.srWindow.Right - console.srWindow.Left + 1), 0, 0};
  return 0;
}

void* mmap(void*, size_t size, int, int flags, int fd, off_t offset) {
  if (flags & (MAP_ANONYMOUS | MAP_FIXED)) {
    errno = ENOTSUP;
    return MAP_FAILED;
  }
  // Size 0, 0 stands for the file's present length. An empty file can't be mapped: Windows refuses
  // it with a code the table lacks, so errno is EIO.
  const HANDLE mapping = ::CreateFileMappingW(HandleOf(fd), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    FailWith(::GetLastError());
    return MAP_FAILED;
  }
  // The offset must be a multiple of the system's allocation granularity, usually 64 KiB, or the
  // call fails. The view is read-only whatever protection was asked for.
  void* view = ::MapViewOfFile(mapping, FILE_MAP_READ,
                               static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32),
                               static_cast<DWORD>(offset), size);
  // Read before CloseHandle, which could replace the code.
  const DWORD code = ::GetLastError();
  // The view keeps the mapping alive.
  ::CloseHandle(mapping);
  if (view == nullptr) {
    FailWith(code);
    return MAP_FAILED;
  }
  return view;
}

int munmap(void* address, size_t) {
  // Takes the address mmap returned and releases the whole view; the size plays no part, so a
  // mapping can't be given back in pieces.
  if (!::UnmapViewOfFile(address)) return FailWith(::GetLastError());
  return 0;
}

}  // extern "C"
