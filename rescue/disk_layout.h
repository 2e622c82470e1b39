#pragma once
#include <cstdint>
#include <string>

#include "common/container.h"
#include "drives/drive_backend.h"

// Where a sector lies on a 1.44 MB diskette, by the three names a rescue
// uses for it: its number (lba, 0 to 2879, cylinder 0 head 0 sector 1
// first), its cylinder, head and sector (1 to 18), and its byte position
// in the raw image, lba * 512.
namespace rescue {

inline constexpr int kHeads = 2;
inline constexpr int kCylinders = common::kCylinders;
inline constexpr int kSectorsPerSide = trakkel::kSectorsPerSide;
inline constexpr int kSectorSize = trakkel::kSectorSize;
inline constexpr int kSides = kCylinders * kHeads;                  // 160
inline constexpr int kSectors = kSides * kSectorsPerSide;           // 2880
inline constexpr std::int64_t kSideBytes = common::kTrackSideSize;  // 9216
inline constexpr std::int64_t kDiskBytes = common::kRawImageSize;   // 1474560

struct SectorPlace {
  int cylinder;
  int head;
  int sector;  // 1 to 18
};

inline constexpr int SideIndex(int head, int cylinder) { return cylinder * kHeads + head; }
inline constexpr int FirstLba(int head, int cylinder) {
  return SideIndex(head, cylinder) * kSectorsPerSide;
}
inline constexpr int Lba(int head, int cylinder, int sector) {
  return FirstLba(head, cylinder) + sector - 1;
}
inline constexpr std::int64_t SectorPosition(int lba) {
  return static_cast<std::int64_t>(lba) * kSectorSize;
}
inline constexpr SectorPlace PlaceOf(int lba) {
  return {lba / (kHeads * kSectorsPerSide), lba / kSectorsPerSide % kHeads,
          lba % kSectorsPerSide + 1};
}

// "c27 h1 s06": the sector's place as the marker and the summary name it.
std::string SectorName(int lba);

}  // namespace rescue
