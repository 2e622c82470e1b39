#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "drives/geometry.h"

// The container: an Apple DiskCopy 4.2 image of one 1.44 MB disk wrapped in
// MacBinary II, built from two constant templates around the disk bytes.
//
//   offset 0        128 bytes   MacBinary II header        Header[0..127]
//   offset 128       84 bytes   DiskCopy 4.2 header        Header[128..211]
//                               (the data fork starts here)
//   offset 212  1474560 bytes   the disk, 80 cylinder records, cylinder 0 first
//   then             44 bytes   0xF6 fill to a 128-byte block    Tail[0..43]
//   then            359 bytes   the resource fork                Tail[44..402]
//   then             25 bytes   0xF6 fill to a 128-byte block    Tail[403..427]
//
// 1475200 bytes in all. Nothing in either template depends on the disk: every
// container carries the same name ("FakeMac.image", type dImg, creator dCpy),
// dates, fork lengths and checksums. The DiskCopy data checksum matches no
// particular disk ("No checksum"). Two MacBinary II fields are what strict
// MacBinary II readers (hcopy -m, The Unarchiver) check, so they are right:
// the name length at byte 1 is 13, the length of "FakeMac.image" (a longer
// length would end the name in NUL characters, which such readers refuse),
// and the header CRC at bytes 124-125 is the CRC-16/XMODEM of bytes 0-123,
// 89 C4, stored as a constant. Our own readers never examine a template
// field: a container is recognised by its size (the converter) or by the /m
// option (the imager), and its disk bytes are the 1474560 from offset 212.
namespace images {

inline constexpr std::size_t kHeaderSize = 212;
inline constexpr std::size_t kTailSize = 428;
inline constexpr std::size_t kContainerSize =
    kHeaderSize + drives::kDiskBytes + kTailSize;  // 1475200

extern const std::array<std::uint8_t, kHeaderSize> Header;
extern const std::array<std::uint8_t, kTailSize> Tail;

}  // namespace images
