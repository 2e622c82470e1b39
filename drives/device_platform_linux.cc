#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include "drives/device_platform.h"

namespace drives {

bool UseDirectTransfers(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
}

unsigned LogicalBlockSize(int fd) {
  int size = 0;
  return ::ioctl(fd, BLKSSZGET, &size) == 0 && size > 0 ? static_cast<unsigned>(size) : 0;
}

int MediumBytes(int fd, std::uint64_t* size) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (!S_ISBLK(info.st_mode)) {
    *size = static_cast<std::uint64_t>(info.st_size);
    return 0;
  }
  return ::ioctl(fd, BLKGETSIZE64, size) == 0 ? 0 : errno;
}

std::optional<std::uint64_t> MediumGeneration(int fd) {
  // Linux 5.15 and later count every change of medium they see (on open, by
  // polling, or a loop device given another file).
  __u64 sequence = 0;
  if (::ioctl(fd, BLKGETDISKSEQ, &sequence) != 0) return std::nullopt;
  return sequence;
}

void DropCachedRange(int fd, off_t offset, off_t size) {
  ::posix_fadvise(fd, offset, size, POSIX_FADV_DONTNEED);
}

int LockForWriting(int) { return 0; }

}  // namespace drives
