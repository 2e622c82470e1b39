#pragma once
#include <cstdint>
#include <string>

#include "drives/geometry.h"
#include "images/image_forms.h"

namespace rescue {

// The settings of one run, filled by main from the command line and the
// environment and handed to every step, which only reads them.
struct Settings {
  std::string drive_argument;  // DRIVE as given: "A:", "B:" or a path
  int drive_letter = -1;       // 0 = A:, 1 = B:, -1 = a path
  std::string drive_path;      // what sits in the drive (TRAKKEL_DRIVE_A ..., or the path)
  std::string image;           // IMAGE; while an unnamed one is read, its work file
  // IMAGE was not given: the image is named after its volume when the run
  // ends (volume_naming.h), in `directory`.
  bool name_after_volume = false;
  std::string directory;  // where a named image goes: "" (here), or DIR of --batch
  bool batch = false;     // --batch DIR: disk after disk into DIR
  bool again = false;     // --again: the damaged disks of DIR's summary.csv, one by one
  images::ImageForm form = images::ImageForm::kRaw;  // -f: the file written beside IMAGE
  bool form_given = false;                           // -f was on the command line
  std::string map;                                   // -m FILE, else IMAGE.map
  bool map_given = false;                            // -m was given
  int retries = 3;                                   // -r: tries per sector after its first failure
  bool verbose = false;                              // -v: the report lists every unread sector
  bool force = false;             // --force: read a disk the probe finds no 1.44 MB disk
  bool list = false;              // --list: report on IMAGE and its map, no drive
  bool extract = false;           // --extract: the disk's files after every run (files_folder.h)
  std::string extract_directory;  // --extract=DIR; "": the folder of IMAGE
  bool prompt = true;             // wait for Return before reading (-n: no)
  bool terminal = false;          // standard output is a terminal: a batch rings its bell
  bool redraw = false;            // and as wide as the picture: the picture redraws in place
  std::string command_line;       // the whole command, for the map's heading
  // A batch has compared the disk in the drive with IMAGE already: the
  // run doesn't read it again to compare.
  bool disk_confirmed = false;
};

// "drive A:", "drive B:", or the path given for the drive: how texts name it.
std::string DriveName(const Settings& settings);

}  // namespace rescue
