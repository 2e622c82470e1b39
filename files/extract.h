#pragma once
#include <functional>
#include <string>

#include "common/outcome.h"
#include "files/loaded_volume.h"
#include "files/manifest.h"
#include "files/settings.h"

// `trakkel-files extract` of one volume: DIR/VOLUME (VOLUME-2, ... when
// taken) made anew, every folder and file of the plan written below it
// through directory descriptors, each created with O_EXCL and O_NOFOLLOW,
// so nothing is written over and no link is followed; files' and folders'
// modification dates set; DIR/VOLUME.manifest.csv (and .dfxml) beside it.
namespace files {

struct Extraction {
  common::Outcome outcome;  // failed when something could not be written
  std::string report;       // the closing lines for standard error
  bool damaged = false;     // some file damaged or skipped
};

// Told the folder's name as the messages give it once the folder is made,
// before anything is written into it.
using FolderStarted = std::function<void(const std::string& folder)>;
Extraction ExtractVolume(const Settings& settings, const std::string& image,
                         const LoadedVolume& volume, const FolderStarted& started = {});

// The rows of a manifest of `volume` without writing anything (the
// `manifest` command): the paths are those extract would write.
VolumeManifest ManifestOf(const Settings& settings, const std::string& image,
                          const LoadedVolume& volume);

}  // namespace files
