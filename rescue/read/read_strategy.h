#pragma once
#include <array>
#include <cstdint>

#include "drives/drive_backend.h"
#include "images/rescue_map.h"
#include "rescue/files/rescue_image.h"
#include "rescue/settings.h"

namespace rescue {

// How a track side was read in this run.
enum class SideRead {
  kUntouched,       // nothing of it was left to read
  kWhole,           // in one request
  kSectorBySector,  // its sectors one by one (its one request failed, or it was read in part)
};

// Who follows the reading.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  // Asked before every request: false ends the run there (an interrupt).
  virtual bool GoOn() = 0;
  // A sector read is about to be made: try `attempt` of `attempts`.
  virtual void Trying(int lba, int attempt, int attempts) = 0;
  // A track side is done (the map holds what came of it); false ends the
  // run (its map could not be saved).
  virtual bool SideDone(int head, int cylinder, SideRead how) = 0;
};

enum class ReadEnd {
  kFinished,      // every unread sector had all its tries
  kStopped,       // the observer said not to go on
  kNoDisk,        // 0x80: no disk, no drive
  kDiskChanged,   // 0x06: another disk since the first request
  kNoSuchSector,  // 0x04 on a sector: the medium holds no whole 1.44 MB disk
  kDriveFailed,   // any other status
  kImageFailed,   // what was read could not be written into the image
  kSideNotSaved,  // SideDone said no
};

struct ReadResult {
  ReadEnd end = ReadEnd::kFinished;
  std::uint8_t status = 0;  // the drive's status that ended the run
  int lba = 0;              // the first sector of the request that ended it
};

// Sector reads made of each sector in this run: the first try and the
// retries (a track side's one request is not counted).
using Tries = std::array<int, drives::kSectors>;

// Reads what `map` lists as unread from `drive` into `image`, cylinder by
// cylinder, head 0 before head 1:
//   1. A track side of which no byte has been tried yet is read in one
//      request, as trakkel reads it.
//   2. A track side whose request failed (0x10, or 0x04: the medium may end
//      inside it), or of which some sectors are read already, is read
//      sector by sector: only its sectors not yet read.
//   3. A sector read that fails with 0x10 is tried again, up to
//      settings.retries times, each retry after the drive has sought away
//      and back (Reseek). When every try failed, the other unread sectors
//      of its read unit (ReadUnit: the device's logical block) are given up
//      with it, with the same tries.
// What is read goes into the image (only the bytes the map does not list
// as read: a byte read once is never written again) and is then marked
// read; a track side whose request failed is marked '*' until its sectors
// are tried; a sector whose tries all failed is marked '-'. Any other
// status (no disk, another disk, a fault of the drive) ends the reading.
ReadResult ReadUnread(const Settings& settings, drives::DriveBackend& drive, images::RescueMap& map,
                      ImageWriter& image, ReadObserver& observer, Tries& tries);

}  // namespace rescue
