#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/image_detect.h"
#include "volumes/hfs/disk.h"

// What trakkel-files reads from an image file: the volumes in it, told
// apart by content (images::DetectImage: MacBinary II, DiskCopy 4.2, an
// Apple partition map, a raw HFS or MFS volume). The file is mapped, not
// read: a volume of any size costs no more memory than its files.
namespace files {

struct OpenedImage {
  std::shared_ptr<const void> storage;  // what holds the bytes: the file's mapping
  hfs::Bytes disk;                      // the disk's own bytes (what a map speaks of)
  hfs::Bytes volume;                    // the volume's bytes, inside `disk`
  std::uint64_t volume_start = 0;       // where the volume starts in `disk`
  std::uint64_t volume_offset = 0;      // where it starts in the image file
  images::VolumeSystem file_system = images::VolumeSystem::kHfs;
  std::string form;  // "raw volume", "DiskCopy 4.2 image in MacBinary II", ...
};

struct OpenedImages {
  std::vector<OpenedImage> volumes;  // one for each volume; several on a partition map
  std::vector<std::string> notes;    // what the detection found and left alone
  std::string error;                 // when none: the whole message after "IMAGE: "
};

OpenedImages OpenImage(const std::string& path);

// The volumes of `bytes` (an image file's contents, kept by the caller).
OpenedImages UnwrapImage(hfs::Bytes bytes);

}  // namespace files
