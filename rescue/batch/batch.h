#pragma once
#include "common/console.h"
#include "common/outcome.h"
#include "drives/drive_backend.h"
#include "rescue/rescue_run.h"
#include "rescue/settings.h"

namespace rescue {

// --batch DIR: disk after disk from one drive into DIR, a box a later
// batch comes back to. For each: the prompt "Insert disk N in drive A:
// (Return when ready, q to stop)" (with --no-prompt, the wait for the next
// disk that the drive shows put in, or for another file at an image-file
// drive's path); a disk already in DIR (an image
// there holds its bytes, disk_search.h) is resumed into its image, or said
// to be read already when its image is whole; any other is read by
// Rescue() with its map into an image named after its volume. Each disk's
// report (STEM.report.txt) goes beside its image. A disk with the bytes of
// one read before in the batch is said so and its files removed. q, the
// end of the input or an interrupt ends the batch (an interrupt after the
// disk's map is saved) with the table of the box.
//
// DIR/summary.csv keeps the rows of earlier batches: a disk's row is
// updated in place, a new disk's appended, the file replaced whole after
// every disk and at the end. Done when every disk read was read whole.
//
// With --again: the damaged disks of the box (summary.csv's rows, and a
// row for each image of DIR it lacks) one after the other, by
// name and number ("Insert 'Letters 1994' (disk 2: 4 sectors unread) in
// drive A: ..."), each resumed into its image; another disk is said so and
// asked for again, s skips one, q stops. Done when none is left damaged.
common::Outcome RescueBatch(const Settings& settings, drives::DriveBackend& drive,
                            common::Console& console, RunEnvironment& environment);

// The table and the CSV file of a batch, one row per disk written; with
// --extract (`with_files`) a last column tells where each disk's files
// went ("-" in the table, empty in the CSV, for none).
struct BatchRow {
  std::string image;  // file name in DIR
  bool hfs = false;
  std::string volume;  // as texts show it (hfs::DisplayName)
  int files = 0;
  int unread = 0;
  int damaged = 0;
  // "" for a disk that was read; kRowNot144 or kRow720K for one the probe
  // found no disk of ours (then no image).
  std::string status = "";
  std::string files_folder = "";  // --extract: DIR/STEM, or "" when none was made
};
std::string BatchTable(const std::vector<BatchRow>& rows, bool with_files = false);
std::string BatchCsv(const std::vector<BatchRow>& rows, bool with_files = false);

}  // namespace rescue
