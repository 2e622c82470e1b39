#pragma once
#include <functional>
#include <string>

#include "common/error.h"
#include "images/image_forms.h"
#include "rescue/files/disk_identity.h"

// An unnamed rescue reads into a work file and, once the disk is read,
// gives the image and its map their names after the disk's volume.
namespace rescue {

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
// failed; then the work files stay. `taken` tells a name whose other
// outputs (the files folder of --extract, ...) would meet a file that
// stands or one of the run's own.
struct NamedImage {
  std::string image;
  std::string map;
};
common::Result<NamedImage> NameAfterVolume(
    const WorkFile& work, const std::string& directory, const DiskIdentity& identity,
    images::ImageForm form, bool report,
    const std::function<bool(const std::string& image)>& taken);

}  // namespace rescue
