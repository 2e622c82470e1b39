#include "drives/block_device_backend.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/container.h"
#include "drives/drive_backend.h"

namespace trakkel {
namespace {

constexpr std::size_t kSide = common::kTrackSideSize;
constexpr std::size_t kAlignment = 4096;

bool MeansNoMedium(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV ||
         error == ENOMEDIUM;
}

}  // namespace

std::uint8_t StatusOfDeviceError(int error, int command) {
  if (error == kEndOfMedium) return kStatusSectorNotFound;
  if (MeansNoMedium(error)) return kStatusNotReady;
  if (error == EROFS) return kStatusWriteProtected;
  if (error == EIO && command != kWrite) return kStatusBadCrc;
  return kStatusControllerFailure;
}

std::optional<off_t> BlockSideOffset(std::uint64_t size, int head, int cylinder) {
  if (size < common::kRawImageSize) return std::nullopt;
  return static_cast<off_t>(cylinder * 2 + head) * static_cast<off_t>(kSide);
}

DeviceMedium::DeviceMedium() {
  void* memory = nullptr;
  if (::posix_memalign(&memory, kAlignment, kSide) != 0) std::abort();
  buffer_ = static_cast<std::uint8_t*>(memory);
}

DeviceMedium::~DeviceMedium() {
  Close();
  std::free(buffer_);
}

void DeviceMedium::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int DeviceMedium::Open(const std::string& path, Access access) {
  Close();
  writable_ = access == Access::kReadWrite;
  int base = O_CLOEXEC | O_DIRECT;
  const auto open_as = [&](int flags) {
    fd_ = ::open(path.c_str(), flags | base);
    if (fd_ < 0 && errno == EINVAL && (base & O_DIRECT) != 0) {
      base &= ~O_DIRECT;  // a node that takes no direct I/O
      fd_ = ::open(path.c_str(), flags | base);
    }
  };
  open_as(writable_ ? O_RDWR | O_SYNC : O_RDONLY);
  if (fd_ < 0 && writable_ && errno == EROFS) {
    // A write-protected medium still reads; its writes report status 3.
    writable_ = false;
    open_as(O_RDONLY);
  }
  if (fd_ < 0) return errno;
  int sector_size = 0;
  direct_ = ::ioctl(fd_, BLKSSZGET, &sector_size) == 0 && sector_size > 0 &&
            kSide % static_cast<std::size_t>(sector_size) == 0;
  if (!direct_) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_DIRECT);
  return 0;
}

int DeviceMedium::ReadSide(off_t offset, std::uint8_t* into) {
  std::size_t done = 0;
  while (done < kSide) {
    const ssize_t got =
        ::pread(fd_, buffer_ + done, kSide - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return kEndOfMedium;
    done += static_cast<std::size_t>(got);
  }
  if (into) std::memcpy(into, buffer_, kSide);
  return 0;
}

int DeviceMedium::ReadSector(off_t offset, std::uint8_t* into) {
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer_, kSectorSize, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got < static_cast<ssize_t>(kSectorSize)) return kEndOfMedium;
    std::memcpy(into, buffer_, kSectorSize);
    return 0;
  }
}

int DeviceMedium::WriteSide(off_t offset, const std::uint8_t* from) {
  std::memcpy(buffer_, from, kSide);
  std::size_t done = 0;
  while (done < kSide) {
    const ssize_t put =
        ::pwrite(fd_, buffer_ + done, kSide - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return kEndOfMedium;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

void DeviceMedium::DropCache(off_t offset) {
  if (!direct_) ::posix_fadvise(fd_, offset, static_cast<off_t>(kSide), POSIX_FADV_DONTNEED);
}

BlockDeviceBackend::BlockDeviceBackend(std::string path, Access access)
    : path_(std::move(path)), access_(access) {}

std::uint8_t BlockDeviceBackend::Failed(int error, int command) {
  medium_.Close();
  return StatusOfDeviceError(error, command);
}

std::uint8_t BlockDeviceBackend::Prepare(int command, int head, int cylinder, off_t* offset) {
  if (!medium_.is_open()) {
    if (const int error = medium_.Open(path_, access_); error != 0) return Failed(error, command);
  }
  if (command == kWrite && !medium_.writable()) return kStatusWriteProtected;
  std::uint64_t size = 0;
  if (::ioctl(medium_.fd(), BLKGETSIZE64, &size) != 0) return Failed(errno, command);
  const std::optional<off_t> found = BlockSideOffset(size, head, cylinder);
  if (!found) return kStatusSectorNotFound;
  *offset = *found;
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  if (const int error = medium_.ReadSide(offset, buffer)) return Failed(error, kRead);
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kWrite, head, cylinder, &offset)) return status;
  if (const int error = medium_.WriteSide(offset, buffer)) return Failed(error, kWrite);
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Verify(int head, int cylinder) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kVerify, head, cylinder, &offset)) return status;
  medium_.DropCache(offset);
  if (const int error = medium_.ReadSide(offset, nullptr)) return Failed(error, kVerify);
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::ReadSector(int head, int cylinder, int sector,
                                            std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  offset += static_cast<off_t>((sector - 1) * kSectorSize);
  if (const int error = medium_.ReadSector(offset, buffer)) return Failed(error, kRead);
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Reseek(int head, int cylinder) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  medium_.DropCache(offset);
  // A sector of the farthest cylinder moves the head away; the next read
  // brings it back.
  std::uint8_t away[kSectorSize];
  const int far = cylinder < common::kCylinders / 2 ? common::kCylinders - 1 : 0;
  off_t far_offset = 0;
  if (Prepare(kRead, head, far, &far_offset) == kStatusOk) medium_.ReadSector(far_offset, away);
  return kStatusOk;
}

}  // namespace trakkel
