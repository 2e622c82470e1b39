#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "drives/diskparms.h"

// The Linux floppy driver's data as the drive back end uses it, in types of
// our own: the fields and flag values are the driver's (<linux/fd.h>, which
// only floppy_control_linux.cc includes, and checks them against).
namespace drives {

// A disk format (struct floppy_struct without its name).
struct FloppyFormat {
  unsigned size = 0;  // sectors on the disk
  unsigned sect = 0;  // sectors per track side
  unsigned head = 0;
  unsigned track = 0;    // cylinders
  unsigned stretch = 0;  // kFloppyStretch... bits
  unsigned char gap = 0;
  unsigned char rate = 0;  // data rate, sector size code, kFloppyRate2M
  unsigned char spec1 = 0;
  unsigned char fmt_gap = 0;
  bool operator==(const FloppyFormat&) const = default;
};
inline constexpr unsigned kFloppyStretchDouble = 1;  // double steps (40 cylinders in an 80 drive)
inline constexpr unsigned kFloppySwapSides = 2;
inline constexpr unsigned kFloppyZeroBased = 4;  // sectors counted from 0
inline constexpr unsigned kFloppySectorBaseMask = 0x3FC;
inline constexpr unsigned char kFloppyRate2M = 0x04;
inline constexpr unsigned char kFloppySizeCodeMask = 0x38;  // sector size code - 2, bits 3-5

// What the driver knows of a drive (struct floppy_drive_struct, in part).
struct FloppyDriveState {
  unsigned long flags = 0;  // kFloppyDisk... bits
  int generation = 0;       // counts the changes of disk
  int keep_data = 0;        // 0 autodetect, > 0 format set for this disk, < 0 for every disk
};
inline constexpr unsigned long kFloppyNeedTwaddle = 1ul << 0;
inline constexpr unsigned long kFloppyVerify = 1ul << 1;  // change line seen, not yet looked at
inline constexpr unsigned long kFloppyDiskNewChange = 1ul << 2;
inline constexpr unsigned long kFloppyDiskChanged = 1ul << 4;
inline constexpr unsigned long kFloppyDiskWritable = 1ul << 5;

// The driver's error thresholds of a drive (struct floppy_max_errors): a
// request gives up after `abort` errors; the first `recal` errors
// recalibrate the drive, later ones up to `reset` reset the controller.
struct FloppyErrorLimits {
  unsigned abort = 0, read_track = 0, reset = 0, recal = 0, reporting = 0;
  bool operator==(const FloppyErrorLimits&) const = default;
};

// The driver's parameters that stand for a BIOS parameter table on a
// 1.44 MB drive: the table's sector size, sectors per track side, gaps and
// step rate, on 80 cylinders of two heads at the 500 kbit/s data rate.
FloppyFormat FloppyFormatFrom(const dparms& table);

// Where sectors 1 to 18 of a track side lie on a disk of the format the
// driver uses; nothing when that format has no such track side: fewer than
// 18 sectors of 512 bytes, too few heads or cylinders, or a layout (double
// steps, swapped sides, other sector numbers, 2M) whose sectors are not
// where the 1.44 MB layout has them.
std::optional<off_t> FloppySideOffset(const FloppyFormat& format, int head, int cylinder);

// The status the drive's state gives a request of `command` before any
// transfer: 6 when the disk was changed since the medium was opened (a
// disk-change flag, or another generation of disk), 3 for a write to a disk
// without write permission; else 0.
std::uint8_t FloppyStateStatus(const FloppyDriveState& state, int opened_generation, int command);

// How the driver's parameters as found are put back: autodetection with
// no format found yet (FDCLRPRM), the format the driver had detected for
// this disk, or the parameters set for this disk (both FDSETPRM), or those
// set for every disk (FDDEFPRM). keep_data tells the first two apart from
// the others; whether FDGETPRM has a format tells the first from the second.
enum class FloppyRestore { kAutodetect, kDetected, kSetForDisk, kSetForDrive };
FloppyRestore FloppyRestoreOf(int keep_data);

}  // namespace drives
