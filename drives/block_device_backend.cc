#include "drives/block_device_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_identity.h"
#include "drives/device_platform.h"
#include "drives/drive_status.h"
#include "drives/medium_io.h"
#include "images/container.h"

namespace drives {
namespace {

constexpr std::size_t kSide = drives::kTrackSideSize;

// The cylinder farthest from `cylinder`: a read there moves the head away.
int FarCylinder(int cylinder) {
  return cylinder < drives::kCylinders / 2 ? drives::kCylinders - 1 : 0;
}

// What stands at the path: a device by its number, anything else by its
// inode (the system's identity: on Windows a volume by its path, a file by
// its index).
std::pair<std::uint64_t, std::uint64_t> Identity(const common::FileIdentity& file) {
  if (common::IsBlockDevice(file)) return {0, file.rdev};
  return {file.device, file.inode};
}

}  // namespace

BlockDeviceBackend::BlockDeviceBackend(std::string path, Access access)
    : path_(std::move(path)), access_(access) {}

// A change the system counted: both counts known and apart. A drive that
// gives no count at one moment (Windows' answers none without a disk, and
// may miss one right after a change) tells no change by that alone; the
// medium's identity and the request itself still do.
static bool CountedChange(const std::optional<std::uint64_t>& then,
                          const std::optional<std::uint64_t>& now) {
  return then && now && *then != *now;
}

std::uint8_t BlockDeviceBackend::Prepare() {
  const Step open_step =
      access_ == Access::kReadWrite ? Step::kOpenForWriting : Step::kOpenForReading;
  const std::optional<common::FileIdentity> at_path = common::IdentityOfPath(path_);
  if (!at_path) {
    const int error = errno;
    medium_.Close();
    return StatusOf(error, open_step);
  }
  if (medium_.is_open()) {
    const bool changed = Identity(*at_path) != identity_ ||
                         CountedChange(generation_, MediumGeneration(medium_.fd()));
    if (changed) {
      medium_.Close();  // the next request takes the new medium
      return kStatusDiskChanged;
    }
  } else {
    if (const int error = medium_.Open(path_, access_)) return StatusOf(error, medium_.open_step());
    identity_ = Identity(*at_path);
    generation_ = MediumGeneration(medium_.fd());
    opened_ = true;
    seen_empty_ = false;
  }
  if (const int error = MediumBytes(medium_.fd(), &size_)) return Failed(error, Step::kRead);
  return kStatusOk;
}

MediumSeen BlockDeviceBackend::LookAtMedium() {
  // Without O_NONBLOCK a drive with no disk refuses the open (ENOMEDIUM);
  // with it the open succeeds and the medium's size is 0. Gone from its
  // path (a USB drive unplugged) is no disk either.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::uint64_t size = 0;
  const std::optional<common::FileIdentity> info =
      fd >= 0 ? common::IdentityOfPath(path_) : std::nullopt;
  const bool present = fd >= 0 && MediumBytes(fd, &size) == 0 && size > 0 && info;
  const std::optional<std::uint64_t> generation = present ? MediumGeneration(fd) : std::nullopt;
  if (fd >= 0) ::close(fd);
  if (!present) {
    seen_empty_ = true;
    return MediumSeen::kNone;
  }
  // Before any request there is no disk of ours to compare with: only an
  // empty drive seen before makes this one new.
  if (!opened_) return seen_empty_ ? MediumSeen::kChanged : MediumSeen::kSame;
  const bool changed =
      seen_empty_ || Identity(*info) != identity_ || CountedChange(generation_, generation);
  return changed ? MediumSeen::kChanged : MediumSeen::kSame;
}

std::uint8_t BlockDeviceBackend::ChangeBehindFailure() {
  if (!generation_) return kStatusOk;  // the system keeps no count to compare
  // Opening the device makes the kernel look at the medium, and count a
  // change it has not seen yet.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return StatusOf(errno, Step::kOpenForReading);
  const std::optional<std::uint64_t> now = MediumGeneration(fd);
  ::close(fd);
  return now && now != generation_ ? kStatusDiskChanged : kStatusOk;
}

std::uint8_t BlockDeviceBackend::Failed(int error, Step step) {
  std::uint8_t status = StatusOf(error, step);
  if (error != kEndOfMedium && medium_.is_open()) {
    if (const std::uint8_t change = ChangeBehindFailure()) status = change;
  }
  medium_.Close();  // the next request opens the device anew
  return status;
}

std::uint8_t BlockDeviceBackend::ReadRange(off_t offset, std::uint8_t* into, std::size_t size) {
  if (const std::uint8_t status = Prepare()) return status;
  // A smaller medium is not a 1.44 MB disk at all, not one that ends early.
  if (size_ < drives::kDiskBytes) return kStatusSectorNotFound;
  if (const std::uint8_t status = ReadExtentStatus(size_, offset, size)) return status;
  if (!into) medium_.DropCache(offset, size);
  if (const int error = medium_.Read(offset, into, size)) {
    return Failed(error, into ? Step::kRead : Step::kVerify);
  }
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Read(int head, int cylinder, std::uint8_t* buffer) {
  return ReadRange(SideOffset(head, cylinder), buffer, kSide);
}

std::uint8_t BlockDeviceBackend::Verify(int head, int cylinder) {
  return ReadRange(SideOffset(head, cylinder), nullptr, kSide);
}

std::uint8_t BlockDeviceBackend::ReadSector(int head, int cylinder, int sector,
                                            std::uint8_t* buffer) {
  return ReadRange(SectorOffset(head, cylinder, sector), buffer, kSectorSize);
}

std::uint8_t BlockDeviceBackend::Write(int head, int cylinder, const std::uint8_t* buffer) {
  if (const std::uint8_t status = Prepare()) return status;
  if (!medium_.writable()) return kStatusWriteProtected;
  if (const std::uint8_t status = WriteExtentStatus(size_)) return status;
  if (const int error = medium_.Write(SideOffset(head, cylinder), buffer, kSide)) {
    return Failed(error, Step::kWrite);
  }
  return kStatusOk;
}

std::uint8_t BlockDeviceBackend::Reseek(int head, int cylinder) {
  if (const std::uint8_t status = Prepare()) return status;
  medium_.DropCache(SideOffset(head, cylinder), kSide);
  // A block of the farthest cylinder moves the head away; the next read
  // brings it back. Its own success does not matter.
  const off_t far = SideOffset(head, FarCylinder(cylinder));
  if (size_ >= drives::kDiskBytes) medium_.Read(far, nullptr, kSectorSize);
  return kStatusOk;
}

SectorRange BlockDeviceBackend::ReadUnit(int head, int cylinder, int sector) const {
  const ByteSpan span = medium_.Covering(SectorOffset(head, cylinder, sector), kSectorSize);
  const int last_on_disk = static_cast<int>(drives::kDiskBytes / kSectorSize) - 1;
  const int first = static_cast<int>(span.begin / kSectorSize);
  const int last = static_cast<int>(span.end / kSectorSize) - 1;
  return {first, last < last_on_disk ? last : last_on_disk};
}

}  // namespace drives
