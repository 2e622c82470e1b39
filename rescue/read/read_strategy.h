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
  kFailedWhole,     // its one request failed: its sectors come in pass 2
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
  // A pass begins: 1 the track sides in one request each, 2 the sectors of
  // the sides that failed, one try each, 3 the retries.
  virtual void Pass(int pass) { (void)pass; }
};

enum class ReadEnd {
  kFinished,       // every unread sector had all its tries
  kStopped,        // the observer said not to go on
  kNoDisk,         // 0x80: no disk, no drive
  kDiskChanged,    // 0x06: another disk since the first request
  kNoSuchSector,   // 0x04 on a sector: the medium holds no whole 1.44 MB disk
  kDriveFailed,    // any other status
  kImageFailed,    // what was read could not be written into the image
  kSideNotSaved,   // SideDone said no
  kNoSectorFound,  // the probe read no sector: no 1.44 MB disk
  kDisk720K,       // the medium is 737,280 bytes: a 720K disk in a USB drive
};

struct ReadResult {
  ReadEnd end = ReadEnd::kFinished;
  std::uint8_t status = 0;  // the drive's status that ended the run
  int lba = 0;              // the first sector of the request that ended it
};

// Sector reads made of each sector in this run: the first try and the
// retries (a track side's one request is not counted).
using Tries = std::array<int, drives::kSectors>;

// Reads what `map` lists as unread from `drive` into `image` in three
// passes, each cylinder by cylinder, head 0 before head 1, so that the
// sectors that read at once are in the image before the drive spends its
// time (and the disk its oxide) on the ones that don't:
//   0. When the map lists nothing as read (and not settings.force): the
//      probe, sector 1 of each side of cylinders 0, 40 and 79, one request
//      each. When none of them reads, the disk is no 1.44 MB disk and the
//      reading ends (kNoSectorFound); a medium of 737,280 bytes ends it at
//      the first request (kDisk720K). What the probe reads is not kept:
//      pass 1 reads those sides whole. When the probe ends the reading,
//      each of its reads that failed counts as that sector's one try in
//      `tries`; when the reading goes on, the passes try those sectors as
//      if the probe had not.
//   1. Every track side of which no byte has been tried yet, in one request,
//      one try. A side whose request fails (0x10, or 0x04: the medium may
//      end inside it) is marked '*'; after a 0x04 the pass ends there.
//   2. Every track side with sectors unread, sector by sector, one try each:
//      only its sectors not yet read. A sector that fails is marked '/'
//      while retries are still to come, '-' otherwise.
//   3. Every sector still unread, tried again up to settings.retries times,
//      each retry after the drive has sought away and back (Reseek).
// When every try of a sector failed, the other unread sectors of its read
// unit (ReadUnit: the device's logical block) are given up with it, with
// the same tries; a sector that fails in pass 2 takes them out of pass 2
// alike. What is read goes into the image (only the bytes the map does not
// list as read: a byte read once is never written again) and is then
// marked read. Any other status (no disk, another disk, a fault of the
// drive) ends the reading.
ReadResult ReadUnread(const Settings& settings, drives::DriveBackend& drive, images::RescueMap& map,
                      ImageWriter& image, ReadObserver& observer, Tries& tries);

}  // namespace rescue
