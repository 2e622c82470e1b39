/*
 * Tells whether the disk in the drive holds the bytes an image already has, for a few requests. Go
 * picks what to read from the map and the image, and Compared checks it sector by sector and, on a
 * difference, gathers both volumes for the message. The image is indexed by sector position with
 * no check of its size, so it must hold the whole disk.
 */
#include "rescue/read/identity_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "volumes/hfs/master_directory_block.h"

namespace rescue {
namespace {

using Result = DiskComparison::Result;

constexpr int kMdbSector = 2;
constexpr int kMdbCopySector = drives::kSectors - 2;
constexpr int kMostSideReads = 3;

bool Uniform(const std::uint8_t* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [&](std::uint8_t byte) { return byte == bytes[0]; });
}

bool AllRead(const images::RescueMap& map, int lba, int sectors) {
  return map.All(drives::SectorPosition(lba),
                 static_cast<std::int64_t>(sectors) * drives::kSectorSize, images::kFinished);
}

// The HFS volume in an MDB sector: its name (Mac Roman bytes) and date, or
// "" when the sector holds none.
void VolumeOf(const std::uint8_t* sector, std::string& name, std::uint32_t& created) {
  const hfs::MasterDirectoryBlock mdb =
      hfs::ReadMasterDirectoryBlock(hfs::Bytes(sector, hfs::kMdbSize));
  // Without the signature both outputs keep what they held, so the caller's "" and 0 stand for no
  // volume.
  if (mdb.signature != hfs::kHfsSignature) return;
  name = mdb.name;
  created = mdb.created;
}

class Comparison {
 public:
  Comparison(drives::DriveBackend& drive, const images::RescueMap& map,
             const std::vector<std::uint8_t>& image)
      : drive_(drive), map_(map), image_(image) {}

  DiskComparison Go() {
    int side_reads = 0;
    bool any_qualifies = false;
    for (int side = 0; side < drives::kSides && side_reads < kMostSideReads; ++side) {
      // Sides count head 0 then head 1 of each cylinder: side 5 is head 1 of cylinder 2 and starts
      // at sector 5 * 18 = 90.
      const int first = side * drives::kSectorsPerSide;
      if (!AllRead(map_, first, drives::kSectorsPerSide)) continue;
      const std::uint8_t* expected = image_.data() + drives::SectorPosition(first);
      if (Uniform(expected, drives::kTrackSideSize)) continue;
      any_qualifies = true;
      // Counted before the read, so failed reads use up the limit too.
      ++side_reads;
      if (drive_.Read(side % 2, side / 2, side_.data()) != drives::kStatusOk) continue;
      return Compared(first, side_.data(), drives::kSectorsPerSide);
    }
    // A side fit to compare was there but none could be read: the result is kUnconfirmed, and the
    // MDB is not asked for.
    if (any_qualifies) return {};
    // Sector 2 can be listed as read although its side is not, when the rest of that side is
    // unread.
    for (const int lba : {kMdbSector, kMdbCopySector}) {
      if (!AllRead(map_, lba, 1)) continue;
      if (Uniform(image_.data() + drives::SectorPosition(lba), drives::kSectorSize)) continue;
      const drives::SectorPlace at = drives::PlaceOf(lba);
      if (drive_.ReadSector(at.head, at.cylinder, at.sector, sector_.data()) != drives::kStatusOk) {
        continue;
      }
      return Compared(lba, sector_.data(), 1);
    }
    return {};
  }

 private:
  DiskComparison Compared(int first, const std::uint8_t* read, int sectors) {
    DiskComparison comparison;
    comparison.result = Result::kSame;
    for (int i = 0; i < sectors; ++i) {
      const std::size_t offset = static_cast<std::size_t>(i) * drives::kSectorSize;
      if (std::memcmp(read + offset, image_.data() + drives::SectorPosition(first) + offset,
                      drives::kSectorSize) == 0) {
        continue;
      }
      comparison.result = Result::kDiffers;
      comparison.lba = first + i;
      break;
    }
    if (comparison.result != Result::kDiffers) return comparison;
    // An unread sector of the image holds no data of the disk, so its volume is taken only when
    // the map lists it as read.
    if (AllRead(map_, kMdbSector, 1)) {
      VolumeOf(image_.data() + drives::SectorPosition(kMdbSector), comparison.image_volume,
               comparison.image_created);
    }
    // The drive's MDB: in what was read, or one more request.
    if (first <= kMdbSector && kMdbSector < first + sectors) {
      VolumeOf(read + static_cast<std::size_t>(kMdbSector - first) * drives::kSectorSize,
               comparison.drive_volume, comparison.drive_created);
    } else {
      const drives::SectorPlace at = drives::PlaceOf(kMdbSector);
      // When the MDB copy was compared, `read` points into sector_, which this request overwrites;
      // `read` must not be used after it.
      if (drive_.ReadSector(at.head, at.cylinder, at.sector, sector_.data()) == drives::kStatusOk) {
        VolumeOf(sector_.data(), comparison.drive_volume, comparison.drive_created);
      }
    }
    return comparison;
  }

  drives::DriveBackend& drive_;
  const images::RescueMap& map_;
  const std::vector<std::uint8_t>& image_;
  std::array<std::uint8_t, drives::kTrackSideSize> side_{};
  std::array<std::uint8_t, drives::kSectorSize> sector_{};
};

}  // namespace

DiskComparison CompareWithImage(drives::DriveBackend& drive, const images::RescueMap& map,
                                const std::vector<std::uint8_t>& image) {
  return Comparison(drive, map, image).Go();
}

// The time of day is dropped. The unsigned count ends in 2040, so z is positive and the plain
// divisions below round the right way.
std::string MacDate(std::uint32_t seconds) {
  // Days since 1904-01-01 to a civil date (the proleptic Gregorian
  // calendar, by eras of 400 years counted from 0000-03-01).
  const long days_since_1904 = static_cast<long>(seconds / 86400);
  // 1904-01-01 is 24,107 days before 1970-01-01, day 719,468 after 0000-03-01.
  const long z = days_since_1904 + 719468 - 24107;
  const long era = z / 146097;
  const long doe = z - era * 146097;
  // The divisions take the leap days out of the day of the era, which leaves a year of 0 to 399
  // that starts on 1 March.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so January and February are 10 and 11 and fall in the next civil
  // year. For 1904-01-01, yoe is 303, doy 306 and mp 10, which gives day 1, month 1 and year 303 +
  // 1600 + 1.
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
  return text;
}

}  // namespace rescue
