#include "rescue/read/read_strategy.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rescue {
namespace {

using drives::kStatusBadCrc;
using drives::kStatusDiskChanged;
using drives::kStatusNotReady;
using drives::kStatusOk;
using drives::kStatusSectorNotFound;

// A 720K disk as a USB drive gives it: 80 cylinders of 9 sectors a side.
constexpr std::uint64_t kDisk720KBytes = 737280;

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
    if (!settings_.force && map_.BytesWith(images::kFinished) == 0) {
      if (const ReadResult probed = Probe(); probed.end != ReadEnd::kFinished) return probed;
    }
    observer_.Pass(1);
    if (const ReadResult result = EverySide(&Reader::ReadWhole); result.end != ReadEnd::kFinished) {
      return result;
    }
    observer_.Pass(2);
    if (const ReadResult result = EverySide(&Reader::ReadSectorsOnce);
        result.end != ReadEnd::kFinished) {
      return result;
    }
    if (settings_.retries == 0) return {};
    observer_.Pass(3);
    return EverySide(&Reader::Retry);
  }

 private:
  using SideStep = ReadResult (Reader::*)(int head, int cylinder, SideRead& how);

  ReadResult EverySide(SideStep step) {
    for (int cylinder = 0; cylinder < drives::kCylinders; ++cylinder) {
      for (int head = 0; head < drives::kHeads; ++head) {
        SideRead how = SideRead::kUntouched;
        const ReadResult result = (this->*step)(head, cylinder, how);
        if (result.end != ReadEnd::kFinished) return result;
        if (!observer_.SideDone(head, cylinder, how)) {
          return Ended(ReadEnd::kSideNotSaved, drives::FirstLba(head, cylinder));
        }
      }
    }
    return {};
  }

  // Sector 1 of each side of three cylinders far apart: a disk of which
  // none reads holds no 1.44 MB format (a 400K or 800K disk, an
  // unformatted one), and reading all of it would take hours of a drive.
  // When the probe ends the reading, each of its reads that failed counts
  // as the sector's one try (the summary tells it so); when the reading
  // goes on, the passes try those sectors as if the probe had not.
  ReadResult Probe() {
    static constexpr int kCylindersProbed[] = {0, 40, 79};
    std::vector<int> failed;
    const auto ended = [&](const ReadResult& result) {
      for (const int lba : failed) ++tries_[lba];
      return result;
    };
    bool first = true;
    for (const int cylinder : kCylindersProbed) {
      for (int head = 0; head < drives::kHeads; ++head) {
        const int lba = drives::Lba(head, cylinder, 1);
        if (!observer_.GoOn()) return ended(Ended(ReadEnd::kStopped, lba));
        const std::uint8_t status = drive_.ReadSector(head, cylinder, 1, sector_.data());
        // A read that found no disk, or another disk, tried nothing of it.
        if (status == kStatusBadCrc || status == kStatusSectorNotFound) failed.push_back(lba);
        if (first && drive_.MediumSize() == kDisk720KBytes) {
          return ended(Ended(ReadEnd::kDisk720K, lba, status));
        }
        first = false;
        if (status == kStatusOk) return {};
        if (status != kStatusBadCrc && status != kStatusSectorNotFound) {
          return ended(EndedBy(status, lba, false));
        }
      }
    }
    return ended(Ended(ReadEnd::kNoSectorFound, 0, kStatusBadCrc));
  }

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

  // Pass 1: a side of which nothing has been tried, in one request.
  ReadResult ReadWhole(int head, int cylinder, SideRead& how) {
    const int first = drives::FirstLba(head, cylinder);
    const std::int64_t pos = drives::SectorPosition(first);
    if (medium_ended_ || !map_.All(pos, drives::kTrackSideSize, images::kNonTried)) return {};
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
    how = SideRead::kFailedWhole;
    // The medium ends inside this side: pass 2 finds where, and the sides
    // after it hold nothing to ask for.
    medium_ended_ = status == kStatusSectorNotFound;
    return {};
  }

  // Pass 2: the side's sectors not yet read nor tried in this run, one try
  // each.
  ReadResult ReadSectorsOnce(int head, int cylinder, SideRead& how) {
    for (int sector = 1; sector <= drives::kSectorsPerSide; ++sector) {
      const int lba = drives::Lba(head, cylinder, sector);
      // Read, or tried already with a sector of its read unit.
      if (map_.Sector(lba) == images::SectorState::kRead || tries_[lba] > 0) continue;
      how = SideRead::kSectorBySector;
      bool read = false;
      if (const ReadResult result = TrySector(head, cylinder, sector, read);
          result.end != ReadEnd::kFinished) {
        return result;
      }
      if (!read) Failed(head, cylinder, sector);
    }
    return {};
  }

  // Pass 3: the side's sectors still unread, with their retries.
  ReadResult Retry(int head, int cylinder, SideRead& how) {
    const int attempts = 1 + settings_.retries;
    for (int sector = 1; sector <= drives::kSectorsPerSide; ++sector) {
      const int lba = drives::Lba(head, cylinder, sector);
      if (map_.Sector(lba) == images::SectorState::kRead || tries_[lba] >= attempts) continue;
      how = SideRead::kSectorBySector;
      bool read = false;
      while (!read && tries_[lba] < attempts) {
        if (!observer_.GoOn()) return Ended(ReadEnd::kStopped, lba);
        const std::uint8_t moved = drive_.Reseek(head, cylinder);
        if (moved == kStatusNotReady || moved == kStatusDiskChanged) {
          return EndedBy(moved, lba, true);
        }
        if (const ReadResult result = TrySector(head, cylinder, sector, read);
            result.end != ReadEnd::kFinished) {
          return result;
        }
      }
      if (!read) Failed(head, cylinder, sector);
    }
    return {};
  }

  // One read of one sector, counted; `read` says whether it gave its bytes.
  ReadResult TrySector(int head, int cylinder, int sector, bool& read) {
    const int lba = drives::Lba(head, cylinder, sector);
    if (!observer_.GoOn()) return Ended(ReadEnd::kStopped, lba);
    observer_.Trying(lba, tries_[lba] + 1, 1 + settings_.retries);
    ++tries_[lba];
    const std::uint8_t status = drive_.ReadSector(head, cylinder, sector, sector_.data());
    if (status == kStatusOk) {
      if (!Store(drives::SectorPosition(lba), drives::kSectorSize, sector_.data())) {
        return Ended(ReadEnd::kImageFailed, lba);
      }
      read = true;
      return {};
    }
    if (status != kStatusBadCrc) return EndedBy(status, lba, true);
    return {};
  }

  // A sector whose try failed, and with it every unread sector of its read
  // unit not tried more often: those fail with it (a device of 2,048- or
  // 4,096-byte blocks), and trying each of them as often would only take
  // that long again. '-' once every try is used, '/' while retries are to
  // come.
  void Failed(int head, int cylinder, int sector) {
    const int lba = drives::Lba(head, cylinder, sector);
    const char status =
        tries_[lba] >= 1 + settings_.retries ? images::kBadSector : images::kNonScraped;
    const drives::SectorRange unit = drive_.ReadUnit(head, cylinder, sector);
    for (int other = std::max(unit.first, 0); other <= std::min(unit.last, drives::kSectors - 1);
         ++other) {
      if (other != lba &&
          (tries_[other] > tries_[lba] || map_.Sector(other) == images::SectorState::kRead))
        continue;
      tries_[other] = tries_[lba];
      map_.SetUnread(drives::SectorPosition(other), drives::kSectorSize, status);
    }
  }

  const Settings& settings_;
  drives::DriveBackend& drive_;
  images::RescueMap& map_;
  ImageWriter& image_;
  ReadObserver& observer_;
  Tries& tries_;
  bool medium_ended_ = false;
  std::array<std::uint8_t, drives::kTrackSideSize> side_{};  // one track side as read
  std::array<std::uint8_t, drives::kSectorSize> sector_{};   // one sector as read
};

}  // namespace

ReadResult ReadUnread(const Settings& settings, drives::DriveBackend& drive, images::RescueMap& map,
                      ImageWriter& image, ReadObserver& observer, Tries& tries) {
  return Reader(settings, drive, map, image, observer, tries).ReadAll();
}

}  // namespace rescue
