#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drives/drive_backend.h"
#include "images/rescue_map.h"

namespace rescue {

// Whether the disk in the drive is the disk an image was read from.
struct DiskComparison {
  enum class Result {
    kSame,         // a read side (or the MDB) holds the image's bytes
    kUnconfirmed,  // nothing fit to compare, or none of it could be read
    kDiffers,
  };
  Result result = Result::kUnconfirmed;
  int lba = 0;  // kDiffers: the first sector that differs
  // kDiffers: the volume on each, "" when none (or none that could be read).
  std::string drive_volume, image_volume;
  std::uint32_t drive_created = 0, image_created = 0;
};

// Before a run writes into an image that holds read sectors: reads one
// track side that the map lists as read and whose bytes in `image` (the
// whole disk) are not all one value (free space of zeros matches any
// disk), and compares. When that read fails, up to two more such sides;
// when every read side is uniform, the master directory block and its
// copy (sectors 2 and 2878) when they are read and not uniform.
DiskComparison CompareWithImage(drives::DriveBackend& drive, const images::RescueMap& map,
                                const std::vector<std::uint8_t>& image);

// A volume's creation date (seconds since 1904, local time) as
// "1994-03-02".
std::string MacDate(std::uint32_t seconds);

}  // namespace rescue
