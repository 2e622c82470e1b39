#include "drives/medium_io.h"

#include <unistd.h>

#include <cerrno>

#include "drives/drive_backend.h"
#include "drives/drive_status.h"
#include "images/container.h"

namespace drives {

off_t SideOffset(int head, int cylinder) {
  return static_cast<off_t>(cylinder * 2 + head) * static_cast<off_t>(drives::kTrackSideSize);
}

off_t SectorOffset(int head, int cylinder, int sector) {
  return SideOffset(head, cylinder) + static_cast<off_t>(sector - 1) * kSectorSize;
}

int ReadAt(int fd, off_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return kEndOfMedium;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int WriteAt(int fd, off_t offset, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return kEndOfMedium;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace drives
