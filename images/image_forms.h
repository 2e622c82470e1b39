#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The whole file of a 1.44 MB disk's image, in one of three forms, as bytes
// to be written in one go (to a temporary name that is then renamed):
//
//   raw        the 1474560 disk bytes
//   DiskCopy   a bare DiskCopy 4.2 image: its 84-byte header with the disk's
//              name and data checksum, then the disk (1474644 bytes)
//   MacBinary  that DiskCopy image as the data fork of a MacBinary II file
//              of type dImg, creator dCpy, named after the disk, padded to a
//              multiple of 128; no resource fork (1474816 bytes)
//
// Unlike the container of trakkel /m (container.h), every field here is
// made for the disk at hand.
namespace images {

enum class ImageForm { kRaw, kDiskCopy, kMacBinary };

// What the image carries of its disk besides the disk bytes.
struct DiskFacts {
  // Mac Roman bytes: the HFS volume name as the volume holds it, or for a
  // disk without one the name its image is given (e.g. "DISK001").
  std::string name;
  // The volume's creation and modification dates (Mac dates); when absent,
  // the MacBinary file is dated now.
  std::optional<std::uint32_t> created;
  std::optional<std::uint32_t> modified;
};

// The Mac file name of the DiskCopy image in the MacBinary form: the disk's
// name followed by ".image", its length its own. A ':' or NUL in the disk's
// name (which a sound volume never has) becomes '_', an empty name
// "Untitled"; a name longer than 25 bytes is cut to 25, so the whole stays
// within the 31 bytes a Mac file name holds and that strict readers take.
std::string MacBinaryImageName(std::string_view disk_name);

// The image file of `disk` in `form`; none when `disk` is not 1474560 bytes.
std::optional<std::vector<std::uint8_t>> ImageFileBytes(ImageForm form,
                                                        std::span<const std::uint8_t> disk,
                                                        const DiskFacts& facts);

}  // namespace images
