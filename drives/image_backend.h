#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "drives/drive_backend.h"

namespace trakkel {

// A virtual diskette: an image file (1,474,560 bytes, as an emulator mounts
// it) or any block device used the same way, by offset.
//
// The medium is opened at the first request and kept open. Before every
// request the path is looked at again: when another file now stands there,
// the request reports a changed disk (6) and the new file is used from then
// on; when nothing stands there, the drive is not ready (0x80). Writes are
// synchronous, so their status is the medium's; a verify drops the cached
// copy of the track side and reads it again into a buffer of its own. An
// image file without write permission bits is a write-protected diskette.
class ImageBackend : public DriveBackend {
 public:
  ImageBackend(std::string path, Access access);
  ~ImageBackend() override;

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override;
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override;
  std::uint8_t Verify(int head, int cylinder) override;
  ParamVector& Vector() override { return vector_; }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override;
  std::uint8_t Reseek(int head, int cylinder) override;

 private:
  std::uint8_t Prepare();
  std::uint8_t Open();
  void CloseMedium();
  std::uint8_t CheckExtent(off_t offset, std::size_t size);

  std::string path_;
  Access access_;
  int fd_ = -1;
  bool writable_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<std::uint8_t> verify_buffer_;
  HeldParamVector vector_;
};

}  // namespace trakkel
