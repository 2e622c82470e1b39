#pragma once
// The POSIX names the shared code uses that mingw-w64 leaves out, for the
// Windows build only: CMake puts this header in front of every translation
// unit there (-include), so the shared files stay free of the platform.
// Flags that mean nothing on Windows are 0; the calls are in
// posix_names_windows.cc, on the Win32 handle behind each descriptor.
//
// What differs from POSIX: a descriptor is never inherited by a child
// (CreateProcessW gets its handles explicitly), no open waits for a medium,
// there are no symbolic links to refuse, a file's mode is its read-only
// attribute, and the ending signals are the console's control events.
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define O_CLOEXEC _O_NOINHERIT
#define O_NONBLOCK 0
#define O_SYNC 0
#define O_NOFOLLOW 0
#define O_NOCTTY 0
// Distinct from every _O_ bit: openat opens a folder as such.
#define O_DIRECTORY 0x01000000
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define UTIME_NOW ((1l << 30) - 1l)
#define UTIME_OMIT ((1l << 30) - 2l)

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define FD_CLOEXEC 1

// errno values beyond the CRT's (which end at 140).
#define ENOMEDIUM 150
#define EDQUOT 151
#define EMEDIUMCHANGED 152
#define ESECTORNOTFOUND 153
// A volume another program holds: the lock for writing failed.
#define EVOLUMEINUSE 154

#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_IFSOCK
#define S_IFSOCK 0xC000
#endif
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#define S_ISSOCK(mode) (((mode)&S_IFMT) == S_IFSOCK)

#define truncate truncate64

// Device numbers: no device node on Windows has any.
#define major(device) ((unsigned)((device) >> 8) & 0xfffu)
#define minor(device) ((unsigned)(device)&0xffu)
#define makedev(major, minor) ((((major)&0xfffu) << 8) | ((minor)&0xffu))

#define SIGHUP 1
#define SIGPIPE 13
#define SIGXFSZ 25
#define SIG_BLOCK 0
#define SIG_UNBLOCK 1
#define SIG_SETMASK 2

#ifdef __cplusplus
extern "C" {
#endif

typedef _sigset_t sigset_t;
struct sigaction {
  void (*sa_handler)(int);
  sigset_t sa_mask;
  int sa_flags;
};
int sigemptyset(sigset_t* set);
int sigaddset(sigset_t* set, int signal);
int sigaction(int signal, const struct sigaction* action, struct sigaction* old);
int sigprocmask(int how, const sigset_t* set, sigset_t* old);

ssize_t pread(int fd, void* buffer, size_t size, off_t offset);
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset);
int fcntl(int fd, int command, ...);
int fsync(int fd);
int fdatasync(int fd);
int fchmod(int fd, mode_t mode);
int link(const char* existing, const char* name);
int lstat(const char* path, struct stat* info);
int mkostemp(char* name_template, int flags);
char* mkdtemp(char* name_template);
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
// Neither exists on Windows: both fail with ENOSYS.
int symlink(const char* target, const char* name);
int mkfifo(const char* path, mode_t mode);
int openat(int dir, const char* name, int flags, ...);
// A lock on the whole file, LockFileEx's; on a folder, a mutex named after
// it (posix_names_windows.cc).
int flock(int fd, int operation);
int mkdirat(int dir, const char* name, mode_t mode);
int fstatat(int dir, const char* name, struct stat* info, int flags);
int futimens(int fd, const struct timespec times[2]);
int utimensat(int dir, const char* name, const struct timespec times[2], int flags);
struct tm* localtime_r(const time_t* time, struct tm* result);
struct tm* gmtime_r(const time_t* time, struct tm* result);

// The errno value for a Win32 error code (GetLastError).
int trakkel_errno_of_windows_error(unsigned long code);

// The path calls on the wide (UTF-16) ones, names taken as UTF-8
// (wide_paths_windows.cc); open, fopen, rename, unlink and the rest are
// redirected there at the link step.
int trakkel_stat(const char* path, struct stat* info);
int trakkel_mkdir(const char* path);

#ifdef __cplusplus
}

inline int mkdir(const char* path, mode_t) { return trakkel_mkdir(path); }
#endif
// The runtime names stat _stat64 (a macro), the call of it included.
#define _stat64(path, info) trakkel_stat(path, info)
