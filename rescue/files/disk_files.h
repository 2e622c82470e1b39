#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "images/image_forms.h"
#include "images/rescue_map.h"

// The files of a rescued disk beside its raw image, and the name an image
// gets after its volume:
//
//   IMAGE           the raw image the rescue reads into and resumes from
//   IMAGE.map       its map
//   STEM.dc42       -f dc42: the DiskCopy 4.2 image, STEM being IMAGE with
//                   its extension cut off (disk.img -> disk.dc42)
//   STEM.bin        -f macbinary: that image in MacBinary II
//   STEM.report.txt --batch: the summary of the disk's rescue
//
// The DiskCopy and MacBinary files are written anew from the raw image at
// the end of every run (to a temporary name, synced, renamed), so a run
// that resumes a rescue leaves them made from the image as it then is.
namespace rescue {

// What a rescued disk tells of itself: its HFS volume, when it has one.
struct DiskIdentity {
  bool hfs = false;
  std::string volume_name;  // UTF-8, for texts and file names
  std::string mac_name;     // the Mac Roman bytes, for the DiskCopy name
  std::optional<std::uint32_t> created, modified;
  int files = 0;                    // the files the catalog lists
  int damaged_files = 0;            // of them, those that lost content to unread sectors
  std::vector<std::string> damage;  // the damage report's lines
};

// The image bytes (a whole disk) and the sectors the map lists as unread.
DiskIdentity IdentifyDisk(const std::vector<std::uint8_t>& disk, const images::RescueMap& map);

// IMAGE with its extension (from the last '.' of its file name, not its
// first character) replaced by `extension`; appended instead when the
// result would be IMAGE itself.
std::string BesideImage(const std::string& image, const std::string& extension);
// Where the form's file goes; "" for raw, which is IMAGE itself.
std::string ConvertedPath(const std::string& image, images::ImageForm form);
std::string ReportPath(const std::string& image);
// The disk name of a disk without a volume: IMAGE's file name without its
// extension ("DISK001").
std::string NameOfImage(const std::string& image);

// Reads the whole raw image, or gives the reason it can't be.
common::Result<std::vector<std::uint8_t>> ReadImage(const std::string& path);

// Writes the form's file of `disk` at `path`; on a failure, its reason.
std::optional<common::Error> WriteConverted(const std::string& path, images::ImageForm form,
                                            const std::vector<std::uint8_t>& disk,
                                            const images::DiskFacts& facts);

// Where a new unnamed rescue reads: a work file in `directory` that is
// made empty here (.trakkel-rescue-work001.img, ...), its map's name free.
// When none can be made, the message names the file that failed.
struct WorkFile {
  std::string image;
  std::string map;
};
common::Result<WorkFile> MakeWorkFile(const std::string& directory);

// Gives the work files their names after the disk: DIR/Games.img and
// DIR/Games.img.map (or Games-2.img, DISK001.img, ... whichever is the
// first whose every file is free), with the converted file's and the
// report's names held for them (made empty) when `form` or `report` asks
// for one. Nothing that stands is overwritten; the work files are gone
// once their names are taken. A failure's message names the file that
// failed; then the work files stay.
struct NamedImage {
  std::string image;
  std::string map;
};
common::Result<NamedImage> NameAfterVolume(const WorkFile& work, const std::string& directory,
                                           const DiskIdentity& identity, images::ImageForm form,
                                           bool report);

}  // namespace rescue
