#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// MacBinary II: one Macintosh file (name, type, creator, Finder flags,
// dates, both forks) in a plain file. A 128-byte header, big-endian:
//
//   offset   0   1 byte   0
//   offset   1   1 byte   name length, 1-31
//   offset   2  63 bytes  name, Mac Roman, zero bytes after it
//   offset  65   4 bytes  file type
//   offset  69   4 bytes  creator
//   offset  73   1 byte   Finder flags, high byte
//   offset  74   1 byte   0
//   offset  75   6 bytes  icon position and folder (0: the Finder places it)
//   offset  81   1 byte   protected (0)
//   offset  82   1 byte   0
//   offset  83   4 bytes  data fork length
//   offset  87   4 bytes  resource fork length
//   offset  91   4 bytes  creation date (Mac date, see mac_date.h)
//   offset  95   4 bytes  modification date
//   offset  99   2 bytes  Get Info comment length (0)
//   offset 101   1 byte   Finder flags, low byte
//   offset 102  20 bytes  0 (no unpacked total, no secondary header)
//   offset 122   1 byte   version that wrote the file, 129
//   offset 123   1 byte   version needed to read it, 129
//   offset 124   2 bytes  CRC-16/XMODEM of bytes 0-123
//   offset 126   2 bytes  0
//
// Then the data fork, zero bytes up to a multiple of 128, the resource fork,
// zero bytes up to a multiple of 128. Strict readers (hcopy -m, The
// Unarchiver) refuse a name of 0 or more than 31 bytes, a NUL or ':' in
// it, a wrong CRC, and a last fork without its padding.
namespace images {

inline constexpr std::size_t kMacBinaryHeaderSize = 128;
inline constexpr std::size_t kMacBinaryNameMax = 31;

// What the header tells of the file.
struct MacBinaryFile {
  std::string name;  // Mac Roman bytes, see ValidMacBinaryName
  std::array<char, 4> type{};
  std::array<char, 4> creator{};
  std::uint16_t finder_flags = 0;
  std::uint32_t data_length = 0;
  std::uint32_t resource_length = 0;
  std::uint32_t created = 0;  // Mac dates
  std::uint32_t modified = 0;
};

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final xor).
std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> data);

// True for a name every reader takes: 1-31 bytes, no NUL, no ':'.
bool ValidMacBinaryName(std::string_view name);

// The header of `file`; none when its name is not valid.
std::optional<std::array<std::uint8_t, kMacBinaryHeaderSize>> MacBinaryHeader(
    const MacBinaryFile& file);

// The count of zero bytes that follow a fork of `length` bytes.
std::size_t MacBinaryPadding(std::uint64_t length);

}  // namespace images
