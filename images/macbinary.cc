/*
 * Makes the header and padding that frame a Macintosh file's forks; placing the forks is left to
 * the caller. The name is checked before anything is written, and the CRC is computed once the
 * fields it covers are in place.
 */
#include "images/macbinary.h"

#include <algorithm>

#include "common/big_endian.h"

namespace images {

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      // The top bit is kept before the shift drops it, since it decides whether the polynomial is
      // applied.
      const bool carry = (crc & 0x8000) != 0;
      crc = static_cast<std::uint16_t>(crc << 1);
      if (carry) crc ^= 0x1021;
    }
  }
  return crc;
}

bool ValidMacBinaryName(std::string_view name) {
  return !name.empty() && name.size() <= kMacBinaryNameMax &&
         name.find_first_of(std::string_view("\0:", 2)) == std::string_view::npos;
}

std::optional<std::array<std::uint8_t, kMacBinaryHeaderSize>> MacBinaryHeader(
    const MacBinaryFile& file) {
  if (!ValidMacBinaryName(file.name)) return std::nullopt;
  // Starts as all zeros, so the fields not set below and the bytes after the name are zero.
  std::array<std::uint8_t, kMacBinaryHeaderSize> header{};
  header[1] = static_cast<std::uint8_t>(file.name.size());
  std::copy(file.name.begin(), file.name.end(), header.begin() + 2);
  std::copy(file.type.begin(), file.type.end(), header.begin() + 65);
  std::copy(file.creator.begin(), file.creator.end(), header.begin() + 69);
  // The flags are split: 0xA1B2 puts A1 here and B2 at offset 101.
  header[73] = static_cast<std::uint8_t>(file.finder_flags >> 8);
  common::PutBigEndian32(&header[83], file.data_length);
  common::PutBigEndian32(&header[87], file.resource_length);
  common::PutBigEndian32(&header[91], file.created);
  common::PutBigEndian32(&header[95], file.modified);
  header[101] = static_cast<std::uint8_t>(file.finder_flags);
  header[122] = 129;
  header[123] = 129;
  common::PutBigEndian16(&header[124], Crc16Xmodem(std::span(header).first(124)));
  return header;
}

std::size_t MacBinaryPadding(std::uint64_t length) {
  // The outer remainder turns 128 into 0 for a length that is already a multiple.
  return static_cast<std::size_t>((kMacBinaryHeaderSize - length % kMacBinaryHeaderSize) %
                                  kMacBinaryHeaderSize);
}

}  // namespace images
