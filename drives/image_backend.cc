#include "drives/image_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/container.h"

namespace trakkel {
namespace {

constexpr std::size_t kSide = common::kTrackSideSize;

off_t SideOffset(int head, int cylinder) {
  return static_cast<off_t>(cylinder * 2 + head) * static_cast<off_t>(kSide);
}

bool MeansNoMedium(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV ||
         error == ENOMEDIUM;
}

bool MeansWriteProtected(int error) { return error == EROFS || error == EACCES || error == EPERM; }

std::uint8_t StatusOfOpenError(int error) {
  return MeansNoMedium(error) ? kStatusNotReady : kStatusControllerFailure;
}

std::uint8_t StatusOfReadError(int error) {
  if (MeansNoMedium(error)) return kStatusNotReady;
  return error == EIO ? kStatusBadCrc : kStatusControllerFailure;
}

std::uint8_t StatusOfWriteError(int error) {
  if (MeansNoMedium(error)) return kStatusNotReady;
  return MeansWriteProtected(error) ? kStatusWriteProtected : kStatusControllerFailure;
}

// Reads `size` bytes at `offset`; 0, or the status of what went wrong.
std::uint8_t ReadAt(int fd, off_t offset, std::uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return StatusOfReadError(errno);
    if (got == 0) return kStatusSectorNotFound;  // the medium shrank under us
    done += static_cast<std::size_t>(got);
  }
  return kStatusOk;
}

}  // namespace

ImageBackend::ImageBackend(std::string path, Access access)
    : path_(std::move(path)), access_(access), verify_buffer_(kSide) {}

ImageBackend::~ImageBackend() { CloseMedium(); }

void ImageBackend::CloseMedium() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint8_t ImageBackend::Open() {
  writable_ = access_ == Access::kReadWrite;
  fd_ = ::open(path_.c_str(), (writable_ ? O_RDWR | O_SYNC : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0 && writable_ && MeansWriteProtected(errno)) {
    // A write-protected medium still reads; its writes report status 3.
    writable_ = false;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) return StatusOfOpenError(errno);
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    CloseMedium();
    return kStatusControllerFailure;
  }
  device_ = info.st_dev;
  inode_ = info.st_ino;
  // A virtual diskette without write permission bits has its write-protect
  // tab set, also for a user whom permissions do not stop (root).
  if (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) writable_ = false;
  return kStatusOk;
}

std::uint8_t ImageBackend::Prepare() {
  struct stat info;
  if (::stat(path_.c_str(), &info) != 0) {
    const int error = errno;
    CloseMedium();
    return StatusOfOpenError(error);
  }
  if (fd_ >= 0 && info.st_dev == device_ && info.st_ino == inode_) return kStatusOk;
  const bool changed = fd_ >= 0;
  CloseMedium();
  const std::uint8_t status = Open();
  if (status != kStatusOk) return status;
  return changed ? kStatusDiskChanged : kStatusOk;
}

std::uint8_t ImageBackend::CheckExtent(off_t offset, std::size_t size) {
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return kStatusControllerFailure;
  return offset + static_cast<off_t>(size) <= end ? kStatusOk : kStatusSectorNotFound;
}

std::uint8_t ImageBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  const off_t offset = SideOffset(head, cylinder);
  std::uint8_t status = Prepare();
  if (status == kStatusOk) status = CheckExtent(offset, kSide);
  if (status == kStatusOk) status = ReadAt(fd_, offset, buffer, kSide);
  return status;
}

std::uint8_t ImageBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  const off_t offset = SideOffset(head, cylinder);
  std::uint8_t status = Prepare();
  if (status == kStatusOk && !writable_) status = kStatusWriteProtected;
  if (status == kStatusOk) status = CheckExtent(offset, kSide);
  std::size_t done = 0;
  while (status == kStatusOk && done < kSide) {
    const ssize_t put =
        ::pwrite(fd_, buffer + done, kSide - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      status = put < 0 ? StatusOfWriteError(errno) : std::uint8_t{kStatusControllerFailure};
    } else {
      done += static_cast<std::size_t>(put);
    }
  }
  return status;
}

std::uint8_t ImageBackend::Verify(int head, int cylinder) {
  const off_t offset = SideOffset(head, cylinder);
  std::uint8_t status = Prepare();
  if (status == kStatusOk) status = CheckExtent(offset, kSide);
  if (status != kStatusOk) return status;
  // Writes were synchronous; dropping the cached pages makes this read come
  // from the medium itself.
  ::posix_fadvise(fd_, offset, static_cast<off_t>(kSide), POSIX_FADV_DONTNEED);
  return ReadAt(fd_, offset, verify_buffer_.data(), kSide);
}

std::uint8_t ImageBackend::ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) {
  const off_t offset = SideOffset(head, cylinder) + static_cast<off_t>((sector - 1) * kSectorSize);
  std::uint8_t status = Prepare();
  if (status == kStatusOk) status = CheckExtent(offset, kSectorSize);
  if (status == kStatusOk) status = ReadAt(fd_, offset, buffer, kSectorSize);
  return status;
}

std::uint8_t ImageBackend::Reseek(int head, int cylinder) {
  // A file has no head to move; what stands between us and it is the page
  // cache.
  const std::uint8_t status = Prepare();
  if (status == kStatusOk) {
    ::posix_fadvise(fd_, SideOffset(head, cylinder), static_cast<off_t>(kSide),
                    POSIX_FADV_DONTNEED);
  }
  return status;
}

}  // namespace trakkel
