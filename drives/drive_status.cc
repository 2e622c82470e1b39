/*
 * Turns errno values and medium sizes into the status bytes back ends return.
 */
#include "drives/drive_status.h"

#include <cerrno>

#include "images/container.h"

namespace drives {

std::uint8_t StatusOf(int error, Step step) {
  // Asked first, so a system's own answer wins over the cases below.
  if (const std::optional<std::uint8_t> status = SystemStatusOf(error, step)) return *status;
  switch (error) {
    case 0:
      return kStatusOk;
    case kEndOfMedium:
      return kStatusSectorNotFound;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kStatusNotReady;
    case EROFS:
    case EACCES:
    case EPERM:
      // EACCES on opening for reading breaks out to controller failure, since nothing was to be
      // written.
      if (step == Step::kOpenForWriting || step == Step::kWrite) return kStatusWriteProtected;
      break;
    case EIO:
    case ENODATA:
    case EILSEQ:
      if (step == Step::kRead || step == Step::kVerify) return kStatusBadCrc;
      break;
  }
  return kStatusControllerFailure;
}

std::uint8_t WriteExtentStatus(std::uint64_t medium_size) {
  if (medium_size < drives::kDiskBytes) return kStatusSectorNotFound;
  if (medium_size > drives::kDiskBytes) return kStatusMediumTooLarge;
  return kStatusOk;
}

std::uint8_t ReadExtentStatus(std::uint64_t medium_size, off_t offset, std::size_t size) {
  // A negative offset is refused before the cast would make it huge. On 10000 bytes, 512 at 9216
  // end at 9728 and fit.
  const bool inside = offset >= 0 && static_cast<std::uint64_t>(offset) + size <= medium_size;
  return inside ? kStatusOk : kStatusSectorNotFound;
}

}  // namespace drives
