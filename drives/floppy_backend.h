#pragma once
#include <linux/fd.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "drives/block_device_backend.h"
#include "drives/drive_backend.h"
#include "drives/image_backend.h"

namespace trakkel {

// The Linux floppy driver's parameters (FDSETPRM) that stand for a BIOS
// parameter table on a 1.44 MB drive: the table's sector size, sectors per
// track side, gaps and step rate, on 80 cylinders of two heads at the
// 500 kbit/s data rate.
floppy_struct FloppyFormatFrom(const dparms& table);

// Where sectors 1 to 18 of a track side lie on a disk of the format the
// driver uses (FDGETPRM); nothing when that format has no such track side:
// fewer than 18 sectors of 512 bytes, too few heads or cylinders, or a
// layout (double steps, swapped sides, other sector numbers, 2M) whose
// sectors are not where the 1.44 MB layout has them.
std::optional<off_t> FloppySideOffset(const floppy_struct& format, int head, int cylinder);

// The status the drive's state (FDPOLLDRVSTAT) gives a request of `command`
// before any transfer: 6 when the disk was changed since the medium was
// opened (a disk-change flag, or another generation of disk), 3 for a write
// to a disk without write permission; else 0.
std::uint8_t FloppyStateStatus(const floppy_drive_struct& state, int opened_generation,
                               int command);

// How the driver's parameters as found are put back: autodetection
// (nothing was set, FDCLRPRM), or the parameters set for this disk
// (FDSETPRM) or for every disk (FDDEFPRM), told by the drive's keep_data.
enum class FloppyRestore { kAutodetect, kSetForDisk, kSetForDrive };
FloppyRestore FloppyRestoreOf(int keep_data);

// The vector of a drive of the Linux floppy driver. Get() stands for the
// driver's own parameters as found before the first request; Set() with any
// other table applies that table to the drive (FDSETPRM), Set(Get()) puts
// back exactly what the driver had, autodetection included. The driver's
// state is looked at only when a table is first applied, so a run without
// /f leaves the driver alone. The ioctls go through a descriptor of their
// own, opened for them only (O_NDELAY: it works with no disk or a
// write-protected one).
class FloppyParamVector : public ParamVector {
 public:
  explicit FloppyParamVector(std::string path);
  ~FloppyParamVector() override;
  FloppyParamVector(const FloppyParamVector&) = delete;
  FloppyParamVector& operator=(const FloppyParamVector&) = delete;

  const dparms* Get() const override { return &drivers_own_; }
  void Set(const dparms* table) override;

  // The status a request must report instead of running, when the table it
  // was to run with could not be applied; 0 otherwise.
  std::uint8_t Failure() const { return failure_; }

 private:
  int Control();
  int Capture(int fd);
  int Apply(int fd, const dparms& table);
  int Restore(int fd);

  std::string path_;
  int control_ = -1;
  const dparms drivers_own_{};  // a token: its bytes mean nothing
  const dparms* current_ = &drivers_own_;
  bool captured_ = false;
  FloppyRestore restore_ = FloppyRestore::kAutodetect;
  floppy_struct found_{};
  std::uint8_t failure_ = 0;
};

// A drive of the Linux floppy driver (/dev/fd0, block major 2). Track sides
// move by direct I/O at their offset in the format the driver detected;
// writes are synchronous and a verify reads the track side again after
// dropping the driver's track buffer (FDFLUSH). Before every request the
// drive is polled: a changed disk reports 6 once and the new disk is opened
// by the next request.
class FloppyBackend : public DriveBackend {
 public:
  FloppyBackend(std::string path, Access access);

  std::uint8_t Read(int head, int cylinder, std::uint8_t* buffer) override;
  std::uint8_t Write(int head, int cylinder, const std::uint8_t* buffer) override;
  std::uint8_t Verify(int head, int cylinder) override;
  ParamVector& Vector() override { return vector_; }
  std::uint8_t ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) override;
  std::uint8_t Reseek(int head, int cylinder) override;

 private:
  // Opens the disk when needed, polls the drive and finds the track side in
  // the disk's format; 0 or a status.
  std::uint8_t Prepare(int command, int head, int cylinder, off_t* offset);
  std::uint8_t Failed(int error, int command);

  std::string path_;
  Access access_;
  DeviceMedium medium_;
  int generation_ = 0;  // of the disk the medium was opened on
  FloppyParamVector vector_;
};

}  // namespace trakkel
