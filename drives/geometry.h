#pragma once
#include <cstdint>
#include <string>

// The 1.44 MB HD diskette, the one disk these programs read and write: 80
// cylinders of two heads, 18 sectors of 512 bytes on each track side. A
// sector is named three ways: its number (lba, 0 to 2879, cylinder 0 head 0
// sector 1 first), its cylinder, head and sector (1 to 18), and its byte
// position in the raw image, lba * 512. Track side (cylinder, head) lies at
// byte (cylinder * 2 + head) * 9216, so the raw image is the cylinder
// records one after the other, head 0 first.
namespace drives {

inline constexpr int kSectorSize = 512;
inline constexpr int kSectorsPerSide = 18;
inline constexpr int kHeads = 2;
inline constexpr int kCylinders = 80;
inline constexpr int kSides = kCylinders * kHeads;                    // 160
inline constexpr int kSectors = kSides * kSectorsPerSide;             // 2880
inline constexpr int kTrackSideSize = kSectorsPerSide * kSectorSize;  // 9216
inline constexpr int kCylinderRecordSize = kHeads * kTrackSideSize;   // 18432
inline constexpr int kDiskBytes = kCylinders * kCylinderRecordSize;   // 1474560

struct SectorPlace {
  int cylinder;
  int head;
  int sector;  // 1 to 18
};

inline constexpr int SideIndex(int head, int cylinder) { return cylinder * kHeads + head; }
inline constexpr int FirstLba(int head, int cylinder) {
  return SideIndex(head, cylinder) * kSectorsPerSide;
}
// The number of sector `sector` (1 to 18) of a track side.
inline constexpr int Lba(int head, int cylinder, int sector) {
  return FirstLba(head, cylinder) + sector - 1;
}
inline constexpr std::int64_t SectorPosition(int lba) {
  return static_cast<std::int64_t>(lba) * kSectorSize;
}
inline constexpr std::int64_t SidePosition(int head, int cylinder) {
  return static_cast<std::int64_t>(SideIndex(head, cylinder)) * kTrackSideSize;
}
inline constexpr SectorPlace PlaceOf(int lba) {
  return {lba / (kHeads * kSectorsPerSide), lba / kSectorsPerSide % kHeads,
          lba % kSectorsPerSide + 1};
}

// "c27 h1 s06": the sector's place as the marker and the summary name it.
std::string SectorName(int lba);

}  // namespace drives
