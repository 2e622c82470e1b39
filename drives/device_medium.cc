/*
 * Moves byte ranges between a caller's memory and one open descriptor through an aligned buffer
 * the object owns. Open settles the descriptor, whether it takes writes, and the block size; Read
 * and Write then widen their range with Covering, get memory from Buffer and pass whole blocks to
 * ReadAt or WriteAt. Both share that one buffer, so a transfer overwrites what the last left
 * there.
 */
#include "drives/device_medium.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "drives/device_platform.h"
#include "drives/medium_io.h"

namespace drives {
namespace {

constexpr std::size_t kMemoryAlignment = 4096;

bool RefusesWriting(int error) { return error == EROFS || error == EACCES || error == EPERM; }

}  // namespace

DeviceMedium::~DeviceMedium() { Close(); }

void AlignedDelete::operator()(std::uint8_t* bytes) const {
  ::operator delete[](bytes, std::align_val_t(alignment));
}

void DeviceMedium::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the descriptor as gone, so a second Close does nothing.
  fd_ = -1;
}

int DeviceMedium::Open(const std::string& path, Access access) {
  Close();
  writable_ = access == Access::kReadWrite;
  open_step_ = writable_ ? Step::kOpenForWriting : Step::kOpenForReading;
  const auto open_as = [&](int flags) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
    return fd_ >= 0 ? 0 : errno;
  };
  int error = open_as(writable_ ? O_RDWR | O_SYNC : O_RDONLY);
  if (error != 0 && writable_ && RefusesWriting(error)) {
    // A write-protected medium still reads; its writes report status 3.
    writable_ = false;
    // If this open fails too, the errno of the first one is kept; open_step_ stays kOpenForWriting
    // either way.
    if (open_as(O_RDONLY) == 0) error = 0;
  }
  // Comes after the fallback, so a medium opened for reading is never locked.
  if (error == 0 && writable_) error = LockForWriting(fd_);
  if (error != 0) {
    Close();
    return error;
  }
  // Devices go around the kernel's cache; a regular file standing in for
  // one (in tests) is read and written through it.
  struct stat info;
  direct_ = ::fstat(fd_, &info) == 0 && S_ISBLK(info.st_mode) && UseDirectTransfers(fd_);
  const unsigned block = LogicalBlockSize(fd_);
  // A size of 0 (not told) or below 512 becomes 512, which also keeps Covering from dividing by
  // zero.
  block_size_ = block >= static_cast<unsigned>(kSectorSize) ? block : kSectorSize;
  return 0;
}

ByteSpan DeviceMedium::Covering(off_t offset, std::size_t size) const {
  const off_t block = block_size_;
  const off_t begin = offset / block * block;
  // With 4,096-byte blocks, 9,216 bytes at 9,216 give begin 8,192 and end 22,527 / 4,096 * 4,096 =
  // 20,480.
  const off_t end = (offset + static_cast<off_t>(size) + block - 1) / block * block;
  return {begin, end};
}

std::uint8_t* DeviceMedium::Buffer(std::size_t size) {
  const std::size_t alignment = block_size_ > kMemoryAlignment ? block_size_ : kMemoryAlignment;
  if (!buffer_ || size > buffer_size_ || alignment > buffer_.get_deleter().alignment) {
    // The old memory goes first and its size with it, so a failed allocation leaves an empty
    // buffer that the next call replaces.
    buffer_.reset();
    buffer_size_ = 0;
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* memory = ::operator new[](rounded, std::align_val_t(alignment), std::nothrow);
    if (!memory) return nullptr;
    buffer_ = {static_cast<std::uint8_t*>(memory), AlignedDelete{alignment}};
    buffer_size_ = rounded;
  }
  return buffer_.get();
}

int DeviceMedium::Read(off_t offset, std::uint8_t* into, std::size_t size) {
  const ByteSpan span = Covering(offset, size);
  std::uint8_t* buffer = Buffer(static_cast<std::size_t>(span.end - span.begin));
  if (!buffer) return ENOMEM;
  const int error =
      ReadAt(fd_, span.begin, buffer, static_cast<std::size_t>(span.end - span.begin));
  if (error != 0) return error;
  if (into) std::memcpy(into, buffer + (offset - span.begin), size);
  return 0;
}

int DeviceMedium::Write(off_t offset, const std::uint8_t* from, std::size_t size) {
  const ByteSpan span = Covering(offset, size);
  const auto length = static_cast<std::size_t>(span.end - span.begin);
  std::uint8_t* buffer = Buffer(length);
  if (!buffer) return ENOMEM;
  // A 512-byte write into a 4,096-byte block must fetch the other 3,584 bytes first; if that read
  // fails, nothing is written.
  if (span.begin != offset || length != size) {
    if (const int error = ReadAt(fd_, span.begin, buffer, length)) return error;
  }
  std::memcpy(buffer + (offset - span.begin), from, size);
  return WriteAt(fd_, span.begin, buffer, length);
}

void DeviceMedium::DropCache(off_t offset, std::size_t size) {
  if (!direct_) DropCachedRange(fd_, offset, static_cast<off_t>(size));
}

}  // namespace drives
