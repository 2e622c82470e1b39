/*
 * Finds why a byte range can't be read, testing its bounds before the sectors it touches.
 */
#include "volumes/hfs/disk.h"

namespace hfs {

std::string WhyUnreadable(Bytes disk, const SectorSet& unread, std::uint64_t offset,
                          std::uint64_t length) {
  // The subtraction can't wrap around, as offset + length could.
  if (offset > disk.size() || length > disk.size() - offset) {
    return "it lies beyond the end of the image";
  }
  if (length == 0) return "";
  const auto first = static_cast<std::uint32_t>(offset / kSectorSize);
  // Counts the last byte: offset 512, length 512 ends in sector 1, not 2.
  const auto last = static_cast<std::uint32_t>((offset + length - 1) / kSectorSize);
  const auto hit = unread.lower_bound(first);
  if (hit != unread.end() && *hit <= last) {
    return "it lies on unread sector " + std::to_string(*hit);
  }
  return "";
}

}  // namespace hfs
