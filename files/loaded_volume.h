#pragma once
#include <string>
#include <vector>

#include "files/image_open.h"
#include "volumes/file_tree.h"
#include "volumes/hfs/disk.h"

// An image opened for trakkel-files, volume by volume: each volume's
// bytes, the sectors of it that a rescue could not read (by the map, or
// without one by the sectors that hold the rescue's marker), the tree of
// its files, and for HFS the damage lines trakkel-rescue's report gives for
// the same image and map.
namespace files {

struct LoadedVolume {
  OpenedImage image;
  hfs::SectorSet unread;  // the volume's own sectors
  std::string map_path;   // the map read; empty when none
  volumes::FileTree tree;
  std::string damage_report;  // the report's lines when something is damaged; else empty
  std::string error;          // when there is no volume: the whole message, "IMAGE: ..."
  // On the image's first volume: what the image holds that could not be
  // taken as a volume (a partition past the image's end, or without a
  // volume of its own), one line each.
  std::vector<std::string> image_notes;
};

// The map beside `image` when none is named: IMAGE.map, or for STEM.dc42
// and STEM.bin the map of the raw image, STEM.img.map. Empty when none
// is there.
std::string MapBeside(const std::string& image);

// Opens `image_path`, with the map at `map_path` ("" for the one beside
// it, or none): one entry a volume, or one with the error.
std::vector<LoadedVolume> LoadVolumes(const std::string& image_path, const std::string& map_path);

}  // namespace files
