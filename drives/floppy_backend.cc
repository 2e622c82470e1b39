#include "drives/floppy_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "common/container.h"
#include "drives/drive_backend.h"

namespace trakkel {
namespace {

constexpr unsigned kRate500Kbit = 0x00;  // the driver's code for the HD data rate

}  // namespace

floppy_struct FloppyFormatFrom(const dparms& table) {
  floppy_struct format{};
  format.sect = table.sectorsPerTrack;
  format.head = 2;
  format.track = common::kCylinders;
  format.size = format.sect * format.head * format.track;
  format.stretch = 0;
  format.gap = table.gapLength;
  // The driver keeps the sector size code, less 2 (512 bytes), in bits 3-5.
  format.rate = static_cast<unsigned char>(kRate500Kbit | (((table.bytespersec - 2) & 7) << 3));
  format.spec1 = table.firstSpecify;
  format.fmt_gap = table.gapLengthFormat;
  format.name = nullptr;
  return format;
}

std::optional<off_t> FloppySideOffset(const floppy_struct& format, int head, int cylinder) {
  const bool sectors_of_512 = (format.rate & (FD_2M | FD_SIZECODEMASK)) == 0;
  const bool plain_layout = format.stretch == 0;  // single steps, sides in order, sector 1 first
  if (!sectors_of_512 || !plain_layout || format.sect < kSectorsPerSide) return std::nullopt;
  if (static_cast<unsigned>(head) >= format.head) return std::nullopt;
  if (static_cast<unsigned>(cylinder) >= format.track) return std::nullopt;
  const off_t first = (static_cast<off_t>(cylinder) * format.head + head) * format.sect;
  if (first + kSectorsPerSide > static_cast<off_t>(format.size)) return std::nullopt;
  return first * 512;
}

std::uint8_t FloppyStateStatus(const floppy_drive_struct& state, int opened_generation,
                               int command) {
  const bool changed = (state.flags & (FD_DISK_CHANGED | FD_VERIFY)) != 0 ||
                       state.generation != opened_generation;
  if (changed) return kStatusDiskChanged;
  if (command == kWrite && (state.flags & FD_DISK_WRITABLE) == 0) return kStatusWriteProtected;
  return kStatusOk;
}

FloppyRestore FloppyRestoreOf(int keep_data) {
  if (keep_data == 0) return FloppyRestore::kAutodetect;
  return keep_data > 0 ? FloppyRestore::kSetForDisk : FloppyRestore::kSetForDrive;
}

// ---------------------------------------------------------------------------

FloppyParamVector::FloppyParamVector(std::string path) : path_(std::move(path)) {}

FloppyParamVector::~FloppyParamVector() {
  if (current_ != &drivers_own_) Set(&drivers_own_);
  if (control_ >= 0) ::close(control_);
}

int FloppyParamVector::Control() {
  if (control_ < 0) control_ = ::open(path_.c_str(), O_ACCMODE | O_NDELAY | O_CLOEXEC);
  return control_;
}

int FloppyParamVector::Capture(int fd) {
  floppy_drive_struct state{};
  if (::ioctl(fd, FDGETDRVSTAT, &state) != 0) return errno;
  restore_ = FloppyRestoreOf(state.keep_data);
  if (restore_ != FloppyRestore::kAutodetect && ::ioctl(fd, FDGETPRM, &found_) != 0) {
    // Set parameters that a change of disk has since dropped: the driver
    // detects the next disk's format itself, as after FDCLRPRM.
    if (errno != ENODEV) return errno;
    restore_ = FloppyRestore::kAutodetect;
  }
  captured_ = true;
  return 0;
}

int FloppyParamVector::Apply(int fd, const dparms& table) {
  floppy_struct format = FloppyFormatFrom(table);
  return ::ioctl(fd, FDSETPRM, &format) == 0 ? 0 : errno;
}

int FloppyParamVector::Restore(int fd) {
  int result = 0;
  switch (restore_) {
    case FloppyRestore::kAutodetect:
      result = ::ioctl(fd, FDCLRPRM);
      break;
    case FloppyRestore::kSetForDisk:
      result = ::ioctl(fd, FDSETPRM, &found_);
      break;
    case FloppyRestore::kSetForDrive:
      result = ::ioctl(fd, FDDEFPRM, &found_);
      break;
  }
  return result == 0 ? 0 : errno;
}

void FloppyParamVector::Set(const dparms* table) {
  if (table == current_) return;
  const int fd = Control();
  int error = fd < 0 ? errno : 0;
  if (error == 0 && !captured_) error = Capture(fd);
  if (error == 0) error = table == &drivers_own_ ? Restore(fd) : Apply(fd, *table);
  // A table that could not be applied must not let the request run with
  // the driver's parameters; a restore that failed is tried again.
  if (error == 0) current_ = table;
  if (table != &drivers_own_) failure_ = error == 0 ? 0 : StatusOfDeviceError(error, kRead);
}

// ---------------------------------------------------------------------------

FloppyBackend::FloppyBackend(std::string path, Access access)
    : path_(path), access_(access), vector_(std::move(path)) {}

std::uint8_t FloppyBackend::Failed(int error, int command) {
  floppy_drive_struct state{};
  std::uint8_t status = StatusOfDeviceError(error, command);
  if (medium_.is_open() && ::ioctl(medium_.fd(), FDGETDRVSTAT, &state) == 0) {
    const std::uint8_t from_state = FloppyStateStatus(state, generation_, command);
    if (from_state != kStatusOk && error != kEndOfMedium) status = from_state;
  }
  medium_.Close();
  return status;
}

std::uint8_t FloppyBackend::Prepare(int command, int head, int cylinder, off_t* offset) {
  if (const std::uint8_t failure = vector_.Failure()) return failure;
  floppy_drive_struct state{};
  if (!medium_.is_open()) {
    // Opening makes the driver look at the disk afresh: detect its format,
    // clear the change of disk, read the write-protect tab.
    if (const int error = medium_.Open(path_, access_)) return StatusOfDeviceError(error, command);
    if (::ioctl(medium_.fd(), FDGETDRVSTAT, &state) != 0) return Failed(errno, command);
    generation_ = state.generation;
  } else if (::ioctl(medium_.fd(), FDPOLLDRVSTAT, &state) != 0) {
    return Failed(errno, command);
  }
  const std::uint8_t status = FloppyStateStatus(state, generation_, command);
  if (status == kStatusDiskChanged) medium_.Close();  // the next request takes the new disk
  if (status != kStatusOk) return status;
  if (command == kWrite && !medium_.writable()) return kStatusWriteProtected;
  floppy_struct format{};
  if (::ioctl(medium_.fd(), FDGETPRM, &format) != 0) {
    // No format known for the disk: none of its track sides can be found.
    return errno == ENODEV ? std::uint8_t{kStatusSectorNotFound} : Failed(errno, command);
  }
  const std::optional<off_t> found = FloppySideOffset(format, head, cylinder);
  if (!found) return kStatusSectorNotFound;
  *offset = *found;
  return kStatusOk;
}

std::uint8_t FloppyBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  if (const int error = medium_.ReadSide(offset, buffer)) return Failed(error, kRead);
  return kStatusOk;
}

std::uint8_t FloppyBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kWrite, head, cylinder, &offset)) return status;
  if (const int error = medium_.WriteSide(offset, buffer)) return Failed(error, kWrite);
  return kStatusOk;
}

std::uint8_t FloppyBackend::Verify(int head, int cylinder) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kVerify, head, cylinder, &offset)) return status;
  // The driver keeps the last track it moved in a buffer of its own; without
  // it the read comes from the disk. (A verify follows a write, so the
  // medium is open for writing, as FDFLUSH needs.)
  if (::ioctl(medium_.fd(), FDFLUSH) != 0) return Failed(errno, kVerify);
  if (const int error = medium_.ReadSide(offset, nullptr)) return Failed(error, kVerify);
  return kStatusOk;
}

std::uint8_t FloppyBackend::ReadSector(int head, int cylinder, int sector,
                                       std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  offset += static_cast<off_t>((sector - 1) * kSectorSize);
  if (const int error = medium_.ReadSector(offset, buffer)) return Failed(error, kRead);
  return kStatusOk;
}

std::uint8_t FloppyBackend::Reseek(int head, int cylinder) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, head, cylinder, &offset)) return status;
  // The driver serves a read from its track buffer while it holds the
  // track: drop it, and read a sector of a far cylinder to move the head.
  ::ioctl(medium_.fd(), FDFLUSH);
  std::uint8_t away[kSectorSize];
  const int far = cylinder < common::kCylinders / 2 ? common::kCylinders - 1 : 0;
  off_t far_offset = 0;
  if (Prepare(kRead, head, far, &far_offset) == kStatusOk) medium_.ReadSector(far_offset, away);
  ::ioctl(medium_.fd(), FDFLUSH);
  return kStatusOk;
}

}  // namespace trakkel
