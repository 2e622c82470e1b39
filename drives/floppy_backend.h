#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "drives/device_medium.h"
#include "drives/drive_backend.h"
#include "drives/floppy_control.h"
#include "drives/floppy_settings.h"

namespace drives {

// A drive of the Linux floppy driver (/dev/fd0, block major 2). Track sides
// and single sectors move by direct I/O at their offset in the format the
// driver detected (a write too: a disk of another format takes no 1.44 MB
// image); writes are synchronous and a verify reads the track side again
// after dropping the driver's track buffer (FDFLUSH). Before every request
// the drive is polled: a changed disk reports 6 once and the new disk is
// opened by the next request.
//
// Single sectors are read with the driver trying each request once
// (FloppyRetryLimits); a reseek drops the track buffer and reads a sector
// of the farthest cylinder, which moves the head away and leaves another
// track in the buffer, so the next read comes from the disk. The settings
// changes go through a control descriptor of their own (MakeFloppyControl):
// with only read permission on the device, sector reads keep the driver's
// own retries and the buffer is dropped by the far read alone.
//
// LookAtMedium polls the drive (FDPOLLDRVSTAT): a disk taken out sets the
// disk-change line, which only a seek with a disk in clears, and the driver
// keeps it as its changed flag until the drive is opened again. Once a
// change shows, an open tells whether a disk is in now. LookForSectorHeaders
// is a raw READ ID through the control, which needs write permission on the
// device as the settings changes do.
class FloppyBackend : public DriveBackend {
 public:
  FloppyBackend(std::string path, Access access, std::unique_ptr<FloppyControl> control = nullptr);
  ~FloppyBackend() override;

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override;
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override;
  std::uint8_t Verify(int head, int cylinder) override;
  ParamVector& Vector() override { return vector_; }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override;
  std::uint8_t Reseek(int head, int cylinder) override;
  SectorRange ReadUnit(int head, int cylinder, int sector) const override;
  void AcceptNewMedium() override;
  std::uint64_t MediumSize() const override { return size_; }
  MediumSeen LookAtMedium() override;
  SectorHeaders LookForSectorHeaders(int head, int cylinder) override;

 private:
  // Opens the disk when needed, polls the drive, brings the driver's
  // settings to what the request needs and finds the track side in the
  // disk's format; 0 or a status.
  std::uint8_t Prepare(int command, bool single_sector, int head, int cylinder, off_t* offset);
  std::uint8_t Failed(int error, Step step, int command);
  void Changed();

  std::string path_;
  Access access_;
  DeviceMedium medium_;
  int generation_ = 0;       // of the disk the medium was opened on
  bool accepting_ = false;   // a new disk was asked for; the next open takes it
  bool seen_empty_ = false;  // LookAtMedium found no disk since the last open
  std::uint64_t size_ = 0;
  std::unique_ptr<FloppyControl> control_;
  FloppyParamVector vector_;
  FloppyRetryLimits limits_;
};

}  // namespace drives
