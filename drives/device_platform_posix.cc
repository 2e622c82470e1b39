#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "drives/device_platform.h"

namespace drives {

// No direct transfers: writes are synchronous (O_SYNC) and reads of a
// verify or a retry drop the cached range first, where the system can.
bool UseDirectTransfers(int) { return false; }

unsigned LogicalBlockSize(int) { return 0; }

int MediumBytes(int fd, std::uint64_t* size) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISREG(info.st_mode)) {
    *size = static_cast<std::uint64_t>(info.st_size);
    return 0;
  }
  // A device: where its end is.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return errno;
  *size = static_cast<std::uint64_t>(end);
  return 0;
}

std::optional<std::uint64_t> MediumGeneration(int) { return std::nullopt; }

void DropCachedRange(int fd, off_t offset, off_t size) {
#ifdef POSIX_FADV_DONTNEED
  ::posix_fadvise(fd, offset, size, POSIX_FADV_DONTNEED);
#else
  (void)fd, (void)offset, (void)size;
#endif
}

int LockForWriting(int) { return 0; }

}  // namespace drives
