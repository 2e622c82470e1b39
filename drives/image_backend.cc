#include "drives/image_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_identity.h"
#include "drives/device_platform.h"
#include "drives/medium_io.h"
#include "images/container.h"

namespace drives {
namespace {

constexpr std::size_t kSide = drives::kTrackSideSize;

bool RefusesWriting(int error) { return error == EROFS || error == EACCES || error == EPERM; }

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
  const Step step = writable_ ? Step::kOpenForWriting : Step::kOpenForReading;
  // Without blocking: a FIFO put at the path (a disk swapped at a prompt)
  // would hold the open until someone wrote into it.
  fd_ = ::open(path_.c_str(), (writable_ ? O_RDWR | O_SYNC : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  int error = fd_ < 0 ? errno : 0;
  if (error != 0 && writable_ && RefusesWriting(error)) {
    // A write-protected medium still reads; its writes report status 3.
    writable_ = false;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) error = 0;
  }
  if (error != 0) return StatusOf(error, step);
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    error = errno;
    CloseMedium();
    return StatusOf(error, step);
  }
  if (S_ISDIR(info.st_mode)) {
    CloseMedium();
    return StatusOf(EISDIR, step);
  }
  // A FIFO, a socket or a character device holds no diskette.
  if (!S_ISREG(info.st_mode)) {
    CloseMedium();
    return kStatusNotReady;
  }
  // Opened without waiting; its transfers block again.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    CloseMedium();
    return StatusOf(error, step);
  }
  // Which file it is by the system's own identity (on Windows the volume
  // serial number and file index: stat has no inode there).
  const std::optional<common::FileIdentity> identity = common::IdentityOfDescriptor(fd_);
  device_ = identity ? identity->device : 0;
  inode_ = identity ? identity->inode : 0;
  // A virtual diskette without write permission bits has its write-protect
  // tab set, also for a user whom permissions do not stop (root).
  if (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0) writable_ = false;
  return kStatusOk;
}

std::uint8_t ImageBackend::Prepare() {
  const std::optional<common::FileIdentity> identity = common::IdentityOfPath(path_);
  if (!identity) {
    const int error = errno;
    CloseMedium();
    return StatusOf(error,
                    access_ == Access::kReadWrite ? Step::kOpenForWriting : Step::kOpenForReading);
  }
  const bool same = identity->device == device_ && identity->inode == inode_;
  if (fd_ < 0 || !same) {
    const bool changed = fd_ >= 0;
    CloseMedium();
    if (const std::uint8_t status = Open()) return status;
    if (changed) return kStatusDiskChanged;
  }
  if (const int error = MediumBytes(fd_, &size_)) return StatusOf(error, Step::kRead);
  return kStatusOk;
}

std::uint8_t ImageBackend::ReadRange(off_t offset, std::uint8_t* into, std::size_t size,
                                     Step step) {
  if (const std::uint8_t status = Prepare()) return status;
  if (const std::uint8_t status = ReadExtentStatus(size_, offset, size)) return status;
  return StatusOf(ReadAt(fd_, offset, into, size), step);
}

std::uint8_t ImageBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  return ReadRange(SideOffset(head, cylinder), buffer, kSide, Step::kRead);
}

std::uint8_t ImageBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  if (const std::uint8_t status = Prepare()) return status;
  if (!writable_) return kStatusWriteProtected;
  if (const std::uint8_t status = WriteExtentStatus(size_)) return status;
  return StatusOf(WriteAt(fd_, SideOffset(head, cylinder), buffer, kSide), Step::kWrite);
}

std::uint8_t ImageBackend::Verify(int head, int cylinder) {
  // Writes were synchronous; dropping the cached pages makes this read come
  // from the medium itself.
  if (const std::uint8_t status = Prepare()) return status;
  DropCachedRange(fd_, SideOffset(head, cylinder), static_cast<off_t>(kSide));
  return ReadRange(SideOffset(head, cylinder), verify_buffer_.data(), kSide, Step::kVerify);
}

std::uint8_t ImageBackend::ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) {
  return ReadRange(SectorOffset(head, cylinder, sector), buffer, kSectorSize, Step::kRead);
}

std::uint8_t ImageBackend::Reseek(int head, int cylinder) {
  // A file has no head to move; what stands between us and it is the page
  // cache.
  const std::uint8_t status = Prepare();
  if (status == kStatusOk) {
    DropCachedRange(fd_, SideOffset(head, cylinder), static_cast<off_t>(kSide));
  }
  return status;
}

SectorRange ImageBackend::ReadUnit(int head, int cylinder, int sector) const {
  const int number = Lba(head, cylinder, sector);
  return {number, number};
}

}  // namespace drives
