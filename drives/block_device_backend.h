#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "drives/device_medium.h"
#include "drives/drive_backend.h"

namespace drives {

// A USB floppy drive or any other block device holding a 1.44 MB disk, used
// by offset like an image file, through direct transfers in the device's
// logical blocks. A medium smaller than a whole 1.44 MB disk has another
// format, whose track sides lie elsewhere: every request reports 4. A write
// needs a medium of exactly 1,474,560 bytes (4 when smaller,
// kStatusMediumTooLarge when larger); a read of a larger one reads its
// first 1,474,560 bytes.
//
// The device is opened at the first request and kept open. A change of
// medium is a changed disk (6), found three ways: another device now stands
// at the path; the system's count of medium changes (on Linux the disk
// sequence number) moved on; or a transfer failed and a fresh open of the
// device sees a changed count (a USB drive fails every transfer after a
// change until the device is opened again). The next request opens the new
// medium. The drive's own controller chooses its parameters: the vector is
// held in memory only.
//
// LookAtMedium opens the path afresh, as the system does when it looks for
// a medium: a drive without a disk can't be opened or has a size of 0 (a
// USB drive reports no medium); with one, another device, another count of
// changes, or an empty drive seen before is a change.
class BlockDeviceBackend : public DriveBackend {
 public:
  BlockDeviceBackend(std::string path, Access access);

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override;
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override;
  std::uint8_t Verify(int head, int cylinder) override;
  ParamVector& Vector() override { return vector_; }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override;
  std::uint8_t Reseek(int head, int cylinder) override;
  SectorRange ReadUnit(int head, int cylinder, int sector) const override;
  void AcceptNewMedium() override { medium_.Close(); }
  void LetGoOfMedium() override { medium_.Close(); }
  std::uint64_t MediumSize() const override { return size_; }
  MediumSeen LookAtMedium() override;

 private:
  // Opens the medium when needed, finds a change of medium and the medium's
  // size; 0 or a status.
  std::uint8_t Prepare();
  std::uint8_t ReadRange(off_t offset, std::uint8_t* into, std::size_t size);
  std::uint8_t Failed(int error, Step step);
  // After a failed transfer: whether a fresh open of the path finds another
  // medium (0 when not, else 6 or the status of that open).
  std::uint8_t ChangeBehindFailure();

  std::string path_;
  Access access_;
  DeviceMedium medium_;
  std::pair<std::uint64_t, std::uint64_t> identity_;  // of the node opened
  std::optional<std::uint64_t> generation_;           // of the medium opened
  std::uint64_t size_ = 0;
  bool opened_ = false;      // a request has opened a medium
  bool seen_empty_ = false;  // LookAtMedium found none since that open
  HeldParamVector vector_;
};

}  // namespace drives
