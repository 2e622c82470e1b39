#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/big_endian.h"
#include "drives/geometry.h"
#include "volumes/hfs/sector_set.h"

// The disk as the HFS module sees it: the bytes of a whole volume image,
// read as 512-byte sectors, some of which may be unread (a rescue could not
// get them; their bytes are markers, not data, and are never looked at).
namespace hfs {

using Bytes = std::span<const std::uint8_t>;

using drives::kSectorSize;  // volumes of any size, in 512-byte sectors

// Big-endian fields. Callers check that the field lies inside `bytes`.
inline std::uint16_t Be16(Bytes bytes, std::size_t offset) {
  return common::BigEndian16(bytes.data() + offset);
}

inline std::uint32_t Be32(Bytes bytes, std::size_t offset) {
  return common::BigEndian32(bytes.data() + offset);
}

// Why the `length` bytes at `offset` of `disk` can't be read: they run past
// its end ("it lies beyond the end of the image") or cover an unread sector
// ("it lies on unread sector 40"). Empty when they can be read.
std::string WhyUnreadable(Bytes disk, const SectorSet& unread, std::uint64_t offset,
                          std::uint64_t length);

}  // namespace hfs
