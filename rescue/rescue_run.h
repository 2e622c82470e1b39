#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/outcome.h"
#include "drives/drive_backend.h"
#include "rescue/files/disk_identity.h"
#include "rescue/files/files_folder.h"
#include "rescue/settings.h"

namespace rescue {

// What a run takes from the world around it.
class RunEnvironment {
 public:
  virtual ~RunEnvironment() = default;
  // Seconds on a steady clock: the time the reading takes, and the pace of
  // the map's saving.
  virtual double Seconds() = 0;
  // The local time as "2024-05-01 10:00:00", for the map's heading.
  virtual std::string LocalTime() = 0;
  // True once an interrupt (SIGINT, SIGTERM, SIGHUP) asked to stop.
  virtual bool StopRequested() = 0;
  // Waits `seconds` (or less, when a signal comes): the pace at which a
  // batch looks for the next disk.
  virtual void Sleep(double seconds) { (void)seconds; }
  // 0 when the drive at `path` can be opened for reading, else the errno
  // that refused it (no such file, a directory, no permission, a device
  // without its driver).
  virtual int DriveOpenError(const std::string& path) {
    (void)path;
    return 0;
  }
  // --extract: the files of the rescued volume written as trakkel-files
  // extract writes them (main hands in its code, which is built on this
  // library and so can't be below it).
  virtual FilesExtracted ExtractFiles(const FilesRequest& request) {
    return {request.image + ": this build extracts no files", false, ""};
  }
};

// While track sides read without trouble, the map is saved after one only
// when it was last saved this long ago (seconds): a diskette drive takes
// longer than that for every track side, so its map follows each one,
// while an image file, read in milliseconds, is not slowed by a save per
// track side. A track side read sector by sector is always saved at once.
inline constexpr double kQuietSaveInterval = 0.1;

// The whole run after the command line: opens IMAGE and its map (or
// refuses), waits for Return, reads what the map lists as unread, marks
// what stays unread, saves the map, and prints the picture and the summary.
// Done when every sector is read; else failed, with the messages that
// ended the run and the command that goes on (for standard error), or
// with no message when the run came to its end with sectors unread.
//
// Without IMAGE (settings.name_after_volume) it reads into a work file in
// settings.directory and, when the reading ends, names the image after its
// volume (volume_naming.h); `disk_run` then tells where it went. `settings`
// is only read. With -f the form's file is written beside IMAGE from the
// image as it then is.
// `disk_run`, when given, receives what a batch tabulates.
struct DiskRun {
  std::string image;    // where the image ended; "" when nothing was read
  std::string summary;  // the summary's text
  // For the report file: its heading (volume, dates, drive, image, map,
  // time of the run), and the volume report as the terminal showed it.
  std::string heading;
  std::string report;
  DiskIdentity identity;
  int unread = 0;
  std::vector<std::uint8_t> disk;  // the image's bytes
  // Set by a batch: the name of an image read before with these very
  // bytes, or "". An unnamed image that has one is not kept.
  std::function<std::string(const std::vector<std::uint8_t>&)> read_before;
  std::string same_as;  // that image, when this one was not kept
  // The probe found no disk of ours: "not 1.44 MB" or "720K" (texts.h),
  // else "".
  std::string not_ours;
  // Set by a batch: the work files of other disks told already, told once
  // a batch rather than at every disk.
  std::set<std::string>* work_files_told = nullptr;
  std::string files_folder;  // --extract: where the disk's files went, or ""
  // For the report file: what the terminal showed after the volume report
  // (the extraction's lines, the line that tells how to try again).
  std::string closing;
};
common::Outcome Rescue(const Settings& settings, drives::DriveBackend& drive,
                       common::Console& console, RunEnvironment& environment,
                       DiskRun* disk_run = nullptr);

}  // namespace rescue
