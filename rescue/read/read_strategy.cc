#include "rescue/read/read_strategy.h"

#include <algorithm>
#include <array>

namespace rescue {
namespace {

using drives::kStatusBadCrc;
using drives::kStatusDiskChanged;
using drives::kStatusNotReady;
using drives::kStatusOk;
using drives::kStatusSectorNotFound;

ReadResult Ended(ReadEnd end, int lba, std::uint8_t status = 0) { return {end, status, lba}; }

// The end of the reading for a status that is neither success nor a bad
// sector.
ReadResult EndedBy(std::uint8_t status, int lba, bool sector_read) {
  if (status == kStatusNotReady) return Ended(ReadEnd::kNoDisk, lba, status);
  if (status == kStatusDiskChanged) return Ended(ReadEnd::kDiskChanged, lba, status);
  if (status == kStatusSectorNotFound && sector_read) {
    return Ended(ReadEnd::kNoSuchSector, lba, status);
  }
  return Ended(ReadEnd::kDriveFailed, lba, status);
}

class Reader {
 public:
  Reader(const Settings& settings, drives::DriveBackend& drive, images::RescueMap& map,
         ImageWriter& image, ReadObserver& observer, Tries& tries)
      : settings_(settings),
        drive_(drive),
        map_(map),
        image_(image),
        observer_(observer),
        tries_(tries) {}

  ReadResult ReadAll() {
    for (int cylinder = 0; cylinder < drives::kCylinders; ++cylinder) {
      for (int head = 0; head < drives::kHeads; ++head) {
        SideRead how = SideRead::kUntouched;
        const ReadResult result = ReadSide(head, cylinder, how);
        if (result.end != ReadEnd::kFinished) return result;
        if (!observer_.SideDone(head, cylinder, how)) {
          return Ended(ReadEnd::kSideNotSaved, drives::FirstLba(head, cylinder));
        }
      }
    }
    return {};
  }

 private:
  // Writes the bytes of the range that are not read yet, then marks the
  // whole range read.
  bool Store(std::int64_t pos, std::int64_t size, const std::uint8_t* bytes) {
    for (const images::MapBlock& block : map_.BlocksIn(pos, size)) {
      if (block.status == images::kFinished) continue;
      if (!image_.WriteAt(block.pos, bytes + (block.pos - pos),
                          static_cast<std::size_t>(block.size))) {
        return false;
      }
    }
    map_.Set(pos, size, images::kFinished);
    return true;
  }

  ReadResult ReadSide(int head, int cylinder, SideRead& how) {
    const int first = drives::FirstLba(head, cylinder);
    const std::int64_t pos = drives::SectorPosition(first);
    if (map_.All(pos, drives::kTrackSideSize, images::kFinished)) return {};
    if (map_.All(pos, drives::kTrackSideSize, images::kNonTried)) {
      if (!observer_.GoOn()) return Ended(ReadEnd::kStopped, first);
      const std::uint8_t status = drive_.Read(head, cylinder, side_.data());
      if (status == kStatusOk) {
        if (!Store(pos, drives::kTrackSideSize, side_.data())) {
          return Ended(ReadEnd::kImageFailed, first);
        }
        how = SideRead::kWhole;
        return {};
      }
      if (status != kStatusBadCrc && status != kStatusSectorNotFound) {
        return EndedBy(status, first, false);
      }
      map_.SetUnread(pos, drives::kTrackSideSize, images::kNonTrimmed);
    }
    how = SideRead::kSectorBySector;
    for (int sector = 1; sector <= drives::kSectorsPerSide; ++sector) {
      const int lba = drives::Lba(head, cylinder, sector);
      // Read, or tried already with a sector of its read unit.
      if (map_.Sector(lba) == images::SectorState::kRead || tries_[lba] > 0) continue;
      const ReadResult result = ReadSector(head, cylinder, sector);
      if (result.end != ReadEnd::kFinished) return result;
    }
    return {};
  }

  ReadResult ReadSector(int head, int cylinder, int sector) {
    const int lba = drives::Lba(head, cylinder, sector);
    const int attempts = 1 + settings_.retries;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      if (attempt > 1) {
        if (!observer_.GoOn()) return Ended(ReadEnd::kStopped, lba);
        const std::uint8_t moved = drive_.Reseek(head, cylinder);
        if (moved == kStatusNotReady || moved == kStatusDiskChanged) {
          return EndedBy(moved, lba, true);
        }
      }
      if (!observer_.GoOn()) return Ended(ReadEnd::kStopped, lba);
      observer_.Trying(lba, attempt, attempts);
      ++tries_[lba];
      const std::uint8_t status = drive_.ReadSector(head, cylinder, sector, sector_.data());
      if (status == kStatusOk) {
        if (!Store(drives::SectorPosition(lba), drives::kSectorSize, sector_.data())) {
          return Ended(ReadEnd::kImageFailed, lba);
        }
        return {};
      }
      if (status != kStatusBadCrc) return EndedBy(status, lba, true);
    }
    MarkBad(head, cylinder, sector);
    return {};
  }

  // A sector whose tries all failed, and with it every unread sector of its
  // read unit: those fail with it (a device of 2,048- or 4,096-byte
  // blocks), and trying each of them as often would only take that long
  // again.
  void MarkBad(int head, int cylinder, int sector) {
    const int lba = drives::Lba(head, cylinder, sector);
    const drives::SectorRange unit = drive_.ReadUnit(head, cylinder, sector);
    for (int other = std::max(unit.first, 0); other <= std::min(unit.last, drives::kSectors - 1);
         ++other) {
      if (other != lba && (tries_[other] > 0 || map_.Sector(other) == images::SectorState::kRead))
        continue;
      tries_[other] = tries_[lba];
      map_.SetUnread(drives::SectorPosition(other), drives::kSectorSize, images::kBadSector);
    }
  }

  const Settings& settings_;
  drives::DriveBackend& drive_;
  images::RescueMap& map_;
  ImageWriter& image_;
  ReadObserver& observer_;
  Tries& tries_;
  std::array<std::uint8_t, drives::kTrackSideSize> side_{};  // one track side as read
  std::array<std::uint8_t, drives::kSectorSize> sector_{};   // one sector as read
};

}  // namespace

ReadResult ReadUnread(const Settings& settings, drives::DriveBackend& drive, images::RescueMap& map,
                      ImageWriter& image, ReadObserver& observer, Tries& tries) {
  return Reader(settings, drive, map, image, observer, tries).ReadAll();
}

}  // namespace rescue
