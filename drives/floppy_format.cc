/*
 * Holds the calculations on floppy formats and drive states, with no access to the drive, so they
 * can be tested alone. They build driver parameters from a BIOS table, locate a track side on the
 * disk, and turn a drive's state into a request status or a way of restoring its settings.
 */
#include "drives/floppy_format.h"

#include "drives/drive_backend.h"
#include "images/container.h"

namespace drives {
namespace {

constexpr unsigned char kRate500Kbit = 0x00;  // the driver's code for the HD data rate

}  // namespace

// With 18 sectors a side the size is 18 * 2 * 80 = 2880 sectors.
FloppyFormat FloppyFormatFrom(const dparms& table) {
  FloppyFormat format;
  format.sect = table.sectorsPerTrack;
  format.head = 2;
  format.track = drives::kCylinders;
  format.size = format.sect * format.head * format.track;
  format.stretch = 0;
  format.gap = table.gapLength;
  // The driver keeps the sector size code, less 2 (512 bytes), in bits 3-5.
  format.rate = static_cast<unsigned char>(kRate500Kbit | (((table.bytespersec - 2) & 7) << 3));
  format.spec1 = table.firstSpecify;
  format.fmt_gap = table.gapLengthFormat;
  return format;
}

// For 18 sectors a side, head 1 of cylinder 2 starts at sector (2 * 2 + 1) * 18 = 90, byte 46080.
// Negative arguments become huge when cast to unsigned and are refused.
std::optional<off_t> FloppySideOffset(const FloppyFormat& format, int head, int cylinder) {
  const bool sectors_of_512 = (format.rate & (kFloppyRate2M | kFloppySizeCodeMask)) == 0;
  const bool plain_layout = format.stretch == 0;  // single steps, sides in order, sector 1 first
  if (!sectors_of_512 || !plain_layout || format.sect < kSectorsPerSide) return std::nullopt;
  if (static_cast<unsigned>(head) >= format.head) return std::nullopt;
  if (static_cast<unsigned>(cylinder) >= format.track) return std::nullopt;
  const off_t first = (static_cast<off_t>(cylinder) * format.head + head) * format.sect;
  if (first + kSectorsPerSide > static_cast<off_t>(format.size)) return std::nullopt;
  return first * kSectorSize;
}

// A change outranks write protection, since the flag may describe the old disk.
std::uint8_t FloppyStateStatus(const FloppyDriveState& state, int opened_generation, int command) {
  const bool changed = (state.flags & (kFloppyDiskChanged | kFloppyVerify)) != 0 ||
                       state.generation != opened_generation;
  if (changed) return kStatusDiskChanged;
  if (command == kWrite && (state.flags & kFloppyDiskWritable) == 0) return kStatusWriteProtected;
  return kStatusOk;
}

// Never gives kDetected: Capture() chooses that once the driver has returned a format.
FloppyRestore FloppyRestoreOf(int keep_data) {
  if (keep_data == 0) return FloppyRestore::kAutodetect;
  return keep_data > 0 ? FloppyRestore::kSetForDisk : FloppyRestore::kSetForDrive;
}

}  // namespace drives
