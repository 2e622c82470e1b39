// Which file a name reaches on a POSIX system: st_dev and st_ino, and the
// file behind a loop device (loop_backing_*.cc).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "common/file_identity.h"
#include "common/loop_backing.h"

namespace common {
namespace {

FileIdentity FromStat(const struct stat& info) {
  FileIdentity file;
  file.device = info.st_dev;
  file.inode = info.st_ino;
  file.type = info.st_mode & S_IFMT;
  file.rdev = info.st_rdev;
  return file;
}

}  // namespace

bool IsNullDevice(const FileIdentity& file) {
  return file.type == S_IFCHR && file.rdev == makedev(1, 3);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileIdentity file = FromStat(info);
  if (S_ISBLK(info.st_mode) && MayBeLoopDevice(info.st_rdev)) {
    // Opening a block device without O_NONBLOCK could wait for a medium.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      FindLoopBacking(fd, file);
      ::close(fd);
    }
  }
  return file;
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::nullopt;
  FileIdentity file = FromStat(info);
  if (S_ISBLK(info.st_mode) && MayBeLoopDevice(info.st_rdev)) FindLoopBacking(fd, file);
  return file;
}

bool IdentityOfName(const char* path, bool follow_links, FileIdentity& file) {
  struct stat info;
  if ((follow_links ? ::stat(path, &info) : ::lstat(path, &info)) != 0) return false;
  file = FromStat(info);
  return true;
}

bool NamesSpecialFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  return IsSpecialFile(FromStat(info));
}

}  // namespace common
