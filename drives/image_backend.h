#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "drives/drive_backend.h"
#include "drives/drive_status.h"

namespace drives {

// A virtual diskette: an image file of 1,474,560 bytes, as an emulator
// mounts it, read and written plainly at the offsets of the track sides.
//
// The medium is opened at the first request and kept open. Before every
// request the path is looked at again: when another file now stands there,
// the request reports a changed disk (6) and the new file is used from then
// on; when nothing stands there, the drive is not ready (0x80). A read
// beyond the end of a shorter file reports 4 and a larger one reads its
// first 1,474,560 bytes; a write needs a file of exactly that size (4 when
// smaller, kStatusMediumTooLarge when larger, nothing written). Writes are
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
  SectorRange ReadUnit(int head, int cylinder, int sector) const override;
  void AcceptNewMedium() override { CloseMedium(); }
  void LetGoOfMedium() override { CloseMedium(); }
  std::uint64_t MediumSize() const override { return size_; }

 private:
  std::uint8_t Prepare();
  std::uint8_t Open();
  void CloseMedium();
  std::uint8_t ReadRange(off_t offset, std::uint8_t* into, std::size_t size, Step step);

  std::string path_;
  Access access_;
  int fd_ = -1;
  bool writable_ = false;
  common::DeviceNumber device_ = 0;
  common::InodeNumber inode_ = 0;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> verify_buffer_;
  HeldParamVector vector_;
};

}  // namespace drives
