#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "drives/drive_backend.h"
#include "drives/image_backend.h"

namespace trakkel {

// What a failed transfer returns in place of an errno when the medium ended
// before the track side did.
inline constexpr int kEndOfMedium = -1;

// The status byte for an errno (or kEndOfMedium) of an open or a transfer
// of `command` (2 read, 3 write, 4 verify) on a device: no medium or no
// drive is 0x80, a read-only medium 3, a failed read or verify 0x10, a
// medium too short 4, anything else 0x20.
std::uint8_t StatusOfDeviceError(int error, int command);

// Where a track side of the 1.44 MB layout lies on a block device of `size`
// bytes; nothing when the medium is smaller than a whole 1.44 MB disk: such
// a medium has another format, whose track sides lie elsewhere.
std::optional<off_t> BlockSideOffset(std::uint64_t size, int head, int cylinder);

// One open device node, read and written around the kernel's caches: every
// transfer goes through a buffer of its own, aligned for direct I/O, so that
// it goes to the driver, a read comes from the medium (or the driver) and a
// write is on the medium before it returns. Where the device's sector size does not
// divide a track side, it falls back to synchronous buffered I/O, and
// DropCache() stands in for reading around the cache.
class DeviceMedium {
 public:
  DeviceMedium();
  ~DeviceMedium();
  DeviceMedium(const DeviceMedium&) = delete;
  DeviceMedium& operator=(const DeviceMedium&) = delete;

  // 0 or the errno of the open. For kReadWrite a read-only medium (EROFS) is
  // opened for reading instead, and writable() tells.
  int Open(const std::string& path, Access access);
  void Close();
  bool is_open() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  int fd() const { return fd_; }

  // 0, an errno, or kEndOfMedium. `into` may be null: the data then stays in
  // the medium's own buffer (a verify).
  int ReadSide(off_t offset, std::uint8_t* into);
  int WriteSide(off_t offset, const std::uint8_t* from);
  // One 512-byte sector at `offset`, through the same aligned buffer.
  int ReadSector(off_t offset, std::uint8_t* into);
  // Drops the kernel's cached copy of the track side where transfers are
  // buffered; direct transfers have none.
  void DropCache(off_t offset);

 private:
  int fd_ = -1;
  bool writable_ = false;
  bool direct_ = false;
  std::uint8_t* buffer_ = nullptr;  // one track side, page-aligned
};

// A USB floppy drive or any other block device holding a 1.44 MB disk, used
// by offset like an image file. The device is opened at the first request
// and kept open; after a failed request it is opened anew by the next one,
// so a new medium is taken up. The drive's own controller chooses its
// parameters: the vector is held in memory only.
class BlockDeviceBackend : public DriveBackend {
 public:
  BlockDeviceBackend(std::string path, Access access);

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override;
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override;
  std::uint8_t Verify(int head, int cylinder) override;
  ParamVector& Vector() override { return vector_; }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override;
  std::uint8_t Reseek(int head, int cylinder) override;

 private:
  // Opens the medium when needed and finds the track side; 0 or a status.
  std::uint8_t Prepare(int command, int head, int cylinder, off_t* offset);
  std::uint8_t Failed(int error, int command);

  std::string path_;
  Access access_;
  DeviceMedium medium_;
  HeldParamVector vector_;
};

}  // namespace trakkel
