#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/volume_reader.h"
#include "images/image_detect.h"
#include "volumes/hfs/disk.h"

// What trakkel-files reads from an image file: the volumes in it, told
// apart by content (images::DetectImage: MacBinary II, DiskCopy 4.2, an
// Apple partition map, a raw HFS or MFS volume). The file is mapped for
// its structures (the pages touched are those of the headers, the catalog
// and the extents), and its forks are read through `reader` at offsets of
// the file: a volume of any size costs no more memory than its catalog.
namespace files {

// The largest image file opened: the 2 GiB of the largest HFS volume and
// what wraps it. A disk is taken as at most this large, whatever its map
// says.
inline constexpr std::uint64_t kLargestImage = (std::uint64_t{2} << 30) + (1 << 20);

struct OpenedImage {
  std::shared_ptr<const void> storage;         // what holds the bytes: the file's mapping
  std::shared_ptr<const int> fd;               // the image file, open; none for bytes in memory
  std::uint64_t file_size = 0;                 // of the image file
  std::uint64_t disk_in_file = 0;              // of the disk's bytes, how many the file holds
  std::shared_ptr<const VolumeReader> reader;  // the bytes of `volume`, for the forks
  hfs::Bytes disk;                             // the disk's own bytes (what a map speaks of)
  hfs::Bytes volume;                           // the volume's bytes, inside `disk`
  std::uint64_t volume_start = 0;              // where the volume starts in `disk`
  std::uint64_t volume_offset = 0;             // where it starts in the image file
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

// The size an HFS or MFS volume's master directory block gives it (the
// two share these fields): its allocation blocks from their first sector,
// and the alternate block and the last sector after them; at most the 2 GiB
// of the largest volume, and that when the block is not in `volume`.
std::uint64_t SizeClaimed(hfs::Bytes volume);

// The disk of `image` as `disk_size` bytes, its bytes past the image's own
// zeros (what a rescue never reached: a map of a disk speaks of all of
// them); nothing is done when the disk is that large already. A disk that
// runs to the end of its file (a raw image) is mapped again with the rest
// as untouched zero pages, so this costs no memory; one inside a wrapper,
// or any where the system can't map so (Windows), is copied, up to
// kLargestPaddedCopy bytes, and beyond that left as it is.
inline constexpr std::uint64_t kLargestPaddedCopy = std::uint64_t{64} << 20;
void PadDisk(OpenedImage& image, std::uint64_t disk_size);

// Hands the bytes of the disk that holds `image`'s volume to `look`, a
// piece of kScanPiece bytes at a time (whole sectors, `at` the piece's
// offset in the disk), read through the image file on a few threads at
// once: `look` is called from all of them. Looking at every sector of a
// disk of any size costs a buffer a thread. Why the file could not be
// read, or "".
inline constexpr std::size_t kScanPiece = std::size_t{1} << 20;
std::string ScanDisk(const OpenedImage& image,
                     const std::function<void(hfs::Bytes piece, std::uint64_t at)>& look);

}  // namespace files
