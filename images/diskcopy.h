#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// An Apple DiskCopy 4.2 image: an 84-byte header, then the disk's sectors in
// order. For a 1.44 MB disk (MFM, no tag bytes) the header is, big-endian:
//
//   offset  0  64 bytes  disk name: a length byte, up to 63 Mac Roman
//                        characters, zero bytes after them
//   offset 64   4 bytes  data size, 1474560
//   offset 68   4 bytes  tag size, 0
//   offset 72   4 bytes  data checksum (DiskCopyChecksum of the disk)
//   offset 76   4 bytes  tag checksum, 0
//   offset 80   1 byte   disk format, 3 (1440K)
//   offset 81   1 byte   format byte, 0x02 (every MFM disk)
//   offset 82   2 bytes  0x0100
//
// A bare image file is 1474644 bytes; a Mac file holding one has type dImg
// and creator dCpy.
namespace images {

inline constexpr std::size_t kDiskCopyHeaderSize = 84;
inline constexpr std::size_t kDiskCopyNameMax = 63;

// The data checksum: for each big-endian 16-bit word of `data`, add it to
// the 32-bit sum, then rotate the sum right by one bit. A long span can be
// summed in pieces of even length, each piece continuing from the sum of
// the ones before it. An odd last byte counts as a word whose low byte is 0.
std::uint32_t DiskCopyChecksum(std::span<const std::uint8_t> data, std::uint32_t sum = 0);

// The header of the image of a 1.44 MB disk named `disk_name` (Mac Roman
// bytes as the volume holds them; only the first 63 are kept) whose data
// checksum is `data_checksum`.
std::array<std::uint8_t, kDiskCopyHeaderSize> DiskCopyHeader(std::string_view disk_name,
                                                             std::uint32_t data_checksum);

}  // namespace images
