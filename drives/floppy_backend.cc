#include "drives/floppy_backend.h"

#include <cerrno>

#include "drives/drive_status.h"
#include "drives/medium_io.h"
#include "images/container.h"

namespace drives {
namespace {

constexpr std::size_t kSide = drives::kTrackSideSize;

}  // namespace

FloppyBackend::FloppyBackend(std::string path, Access access,
                             std::unique_ptr<FloppyControl> control)
    : path_(std::move(path)),
      access_(access),
      control_(control ? std::move(control) : MakeFloppyControl(path_)),
      vector_(*control_),
      limits_(*control_) {}

// The members go in reverse order: the thresholds and the parameters are
// put back through the control before it closes.
FloppyBackend::~FloppyBackend() = default;

void FloppyBackend::Changed() {
  medium_.Close();  // the next request opens the new disk
  vector_.DiskChanged();
}

void FloppyBackend::AcceptNewMedium() {
  // Whether the disk really changed shows when the next request opens it:
  // the driver counts the change then.
  medium_.Close();
  accepting_ = true;
}

MediumSeen FloppyBackend::LookAtMedium() {
  FloppyDriveState state;
  if (control_->PollDriveState(&state) != 0) return MediumSeen::kCantTell;
  const bool changed = FloppyStateStatus(state, generation_, kRead) == kStatusDiskChanged;
  if (!changed && !seen_empty_) return MediumSeen::kSame;
  if (control_->ProbeDisk() != 0) {
    seen_empty_ = true;
    return MediumSeen::kNone;
  }
  return MediumSeen::kChanged;
}

SectorHeaders FloppyBackend::LookForSectorHeaders(int head, int cylinder) {
  bool found = false;
  if (control_->ReadId(head, cylinder, &found) != 0) return SectorHeaders::kCantTell;
  return found ? SectorHeaders::kFound : SectorHeaders::kNone;
}

std::uint8_t FloppyBackend::Failed(int error, Step step, int command) {
  std::uint8_t status = StatusOf(error, step);
  FloppyDriveState state;
  if (medium_.is_open() && control_->DriveState(&state) == 0) {
    const std::uint8_t from_state = FloppyStateStatus(state, generation_, command);
    if (from_state != kStatusOk && error != kEndOfMedium) status = from_state;
  }
  if (status == kStatusDiskChanged) vector_.DiskChanged();
  medium_.Close();
  return status;
}

std::uint8_t FloppyBackend::Prepare(int command, bool single_sector, int head, int cylinder,
                                    off_t* offset) {
  FloppyDriveState state;
  if (!medium_.is_open()) {
    // Opening makes the driver look at the disk afresh: detect its format,
    // clear the change of disk, read the write-protect tab.
    if (const int error = medium_.Open(path_, access_)) return StatusOf(error, medium_.open_step());
    if (const int error = control_->DriveState(&state)) {
      return Failed(error, Step::kRead, command);
    }
    if (accepting_ && state.generation != generation_) vector_.DiskChanged();
    accepting_ = false;
    seen_empty_ = false;
    generation_ = state.generation;
  } else if (const int error = control_->PollDriveState(&state)) {
    return Failed(error, Step::kRead, command);
  }
  const std::uint8_t status = FloppyStateStatus(state, generation_, command);
  if (status == kStatusDiskChanged) Changed();
  if (status != kStatusOk) return status;
  if (command == kWrite && !medium_.writable()) return kStatusWriteProtected;
  // The settings follow the disk's state: a table set now sticks to this
  // disk.
  vector_.Settle();
  if (const std::uint8_t failure = vector_.Failure()) return failure;
  limits_.Use(single_sector);
  FloppyFormat format;
  if (const int error = control_->Format(&format)) {
    // No format known for the disk: none of its track sides can be found.
    return error == ENODEV ? std::uint8_t{kStatusSectorNotFound}
                           : Failed(error, Step::kRead, command);
  }
  size_ = static_cast<std::uint64_t>(format.size) * kSectorSize;
  const std::optional<off_t> found = FloppySideOffset(format, head, cylinder);
  if (!found) return kStatusSectorNotFound;
  *offset = *found;
  return kStatusOk;
}

std::uint8_t FloppyBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, false, head, cylinder, &offset)) return status;
  if (const int error = medium_.Read(offset, buffer, kSide))
    return Failed(error, Step::kRead, kRead);
  return kStatusOk;
}

std::uint8_t FloppyBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kWrite, false, head, cylinder, &offset)) return status;
  if (const int error = medium_.Write(offset, buffer, kSide)) {
    return Failed(error, Step::kWrite, kWrite);
  }
  return kStatusOk;
}

std::uint8_t FloppyBackend::Verify(int head, int cylinder) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kVerify, false, head, cylinder, &offset)) return status;
  // The driver keeps the last track it moved in a buffer of its own; without
  // it the read comes from the disk.
  if (const int error = control_->Flush()) return Failed(error, Step::kVerify, kVerify);
  if (const int error = medium_.Read(offset, nullptr, kSide)) {
    return Failed(error, Step::kVerify, kVerify);
  }
  return kStatusOk;
}

std::uint8_t FloppyBackend::ReadSector(int head, int cylinder, int sector, std::uint8_t* buffer) {
  off_t offset = 0;
  if (const std::uint8_t status = Prepare(kRead, true, head, cylinder, &offset)) return status;
  offset += static_cast<off_t>(sector - 1) * kSectorSize;
  if (const int error = medium_.Read(offset, buffer, kSectorSize)) {
    return Failed(error, Step::kRead, kRead);
  }
  return kStatusOk;
}

std::uint8_t FloppyBackend::Reseek(int head, int cylinder) {
  const int far = cylinder < drives::kCylinders / 2 ? drives::kCylinders - 1 : 0;
  off_t far_offset = 0;
  if (const std::uint8_t status =
          Prepare(kRead, limits_.single_attempt(), head, far, &far_offset)) {
    return status;
  }
  // The driver serves a read from its track buffer while it holds the
  // track: drop it (where the control may), and read a sector of the far
  // cylinder, which moves the head and puts that track in the buffer. The
  // far read's own success does not matter.
  control_->Flush();
  medium_.Read(far_offset, nullptr, kSectorSize);
  control_->Flush();
  return kStatusOk;
}

SectorRange FloppyBackend::ReadUnit(int head, int cylinder, int sector) const {
  const int number = Lba(head, cylinder, sector);
  return {number, number};
}

}  // namespace drives
