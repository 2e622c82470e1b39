#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drives/drive_backend.h"
#include "drives/drive_status.h"

namespace drives {

// Bytes [begin, end) of a medium.
struct ByteSpan {
  off_t begin;
  off_t end;
};

// Frees a buffer made with operator new[] at `alignment`.
struct AlignedDelete {
  std::size_t alignment = 1;
  void operator()(std::uint8_t* bytes) const;
};

// One open device node whose transfers go around the kernel's cache
// (direct I/O) where the system has it, in whole logical blocks: a read
// comes from the device, a write is on the medium before it returns. A range
// that does not begin and end on block boundaries moves as the blocks that
// hold it: a read takes its part of them; a write reads them first and
// writes their other bytes back as they were. Where the node takes no
// direct I/O (a regular file, another system) transfers are buffered and
// synchronous, and DropCache stands in for going around the cache.
class DeviceMedium {
 public:
  DeviceMedium() = default;
  ~DeviceMedium();
  DeviceMedium(const DeviceMedium&) = delete;
  DeviceMedium& operator=(const DeviceMedium&) = delete;

  // 0 or the errno of the open, to be read with open_step(). For kReadWrite
  // a medium that refuses writing (EROFS, EACCES, EPERM) is opened for
  // reading instead, and writable() tells.
  int Open(const std::string& path, Access access);
  Step open_step() const { return open_step_; }
  void Close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  int fd() const { return fd_; }
  bool direct() const { return direct_; }
  // The unit of every transfer: the device's logical block, 512 bytes where
  // the system does not tell. Kept from the last open.
  unsigned block_size() const { return block_size_; }

  // What a transfer of `size` bytes at `offset` moves: whole blocks.
  ByteSpan Covering(off_t offset, std::size_t size) const;

  // 0, an errno, or kEndOfMedium. `into` may be null: the bytes are read
  // and dropped (a verify).
  int Read(off_t offset, std::uint8_t* into, std::size_t size);
  int Write(off_t offset, const std::uint8_t* from, std::size_t size);
  // Drops the kernel's cached copy of a range where transfers are buffered.
  void DropCache(off_t offset, std::size_t size);

 private:
  // A buffer of at least `size` bytes aligned for direct I/O; null when
  // the memory can't be had.
  std::uint8_t* Buffer(std::size_t size);

  int fd_ = -1;
  bool writable_ = false;
  bool direct_ = false;
  Step open_step_ = Step::kOpenForReading;
  unsigned block_size_ = kSectorSize;
  std::unique_ptr<std::uint8_t[], AlignedDelete> buffer_;  // aligned for direct I/O
  std::size_t buffer_size_ = 0;
};

}  // namespace drives
