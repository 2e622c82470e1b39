/*
 * Places track sides and sectors at their byte offsets, and reduces a whole transfer's outcome to
 * the one int its callers turn into a status.
 */
#include "drives/medium_io.h"

#include "common/transfer.h"
#include "drives/drive_backend.h"
#include "drives/drive_status.h"
#include "images/container.h"

namespace drives {

off_t SideOffset(int head, int cylinder) {
  return static_cast<off_t>(cylinder * 2 + head) * static_cast<off_t>(drives::kTrackSideSize);
}

off_t SectorOffset(int head, int cylinder, int sector) {
  // Sectors count from 1: cylinder 5, head 0, sector 2 lies at 10 * 9216 + 512 = 92672.
  return SideOffset(head, cylinder) + static_cast<off_t>(sector - 1) * kSectorSize;
}

namespace {

// A medium that takes or gives no more bytes has ended.
int ErrorOf(const common::Transfer& transfer) {
  if (transfer.Complete()) return 0;
  // Incomplete without an error: there is no errno to give.
  return transfer.Failed() ? transfer.error : kEndOfMedium;
}

}  // namespace

int ReadAt(int fd, off_t offset, void* buffer, std::size_t size) {
  return ErrorOf(common::ReadAllAt(fd, offset, buffer, size));
}

int WriteAt(int fd, off_t offset, const void* buffer, std::size_t size) {
  return ErrorOf(common::WriteAllAt(fd, offset, buffer, size));
}

}  // namespace drives
