#pragma once
#include "common/console.h"
#include "common/outcome.h"
#include "drives/drive_backend.h"
#include "rescue/rescue_run.h"
#include "rescue/settings.h"

namespace rescue {

// --batch DIR: disk after disk from one drive into DIR. For each: the
// prompt "Insert disk N in drive A: (Return when ready, q to stop)" (with
// --no-prompt, the wait for the next disk that the drive shows put in, or
// for another file at an image-file drive's path),
// the rescue of Rescue() with its map, the image named after its volume,
// its report (STEM.report.txt) beside it. A disk with the bytes of one read
// before in the batch is said so and its files removed. q, the end of the
// input or an interrupt ends the batch (an interrupt after the disk's map
// is saved) with the table of the disks read, also written to
// DIR/summary.csv. Done when every disk was read whole.
common::Outcome RescueBatch(const Settings& settings, drives::DriveBackend& drive,
                            common::Console& console, RunEnvironment& environment);

// The table and the CSV file of a batch, one row per disk written.
struct BatchRow {
  std::string image;  // file name in DIR
  bool hfs = false;
  std::string volume;  // as texts show it (hfs::DisplayName)
  int files = 0;
  int unread = 0;
  int damaged = 0;
};
std::string BatchTable(const std::vector<BatchRow>& rows);
std::string BatchCsv(const std::vector<BatchRow>& rows);

}  // namespace rescue
