#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Which Mac image a file is, told by its content alone (never by its name),
// and where its volumes lie. The forms, tried in this order:
//
//   MacBinary II  a 128-byte header (byte 0, 74 and 82 zero, a name of
//                 1-63 bytes, the CRC of bytes 0-123 at 124 when the header
//                 says it is of version 129 or carries one); its data fork
//                 at 128 is the image, and is taken through the steps below
//   DiskCopy 4.2  an 84-byte header (a name length of at most 63, 0x0100 at
//                 82, a data size that is a nonzero multiple of 512, a tag
//                 size of 0 or 12 bytes a sector, and exactly as many bytes
//                 in the file as these say); the disk is the data area at
//                 84, the tags after it are skipped
//   partition map 'ER' at byte 0, 'PM' entries from the block after it;
//                 every Apple_HFS or Apple_MFS partition holding HFS or MFS
//                 is a volume
//   raw volume    'BD' (HFS) or 0xD2D7 (MFS) at byte 1024 with a master
//                 directory block that makes sense; or, for HFS, its copy
//                 in the second sector from the end when the first is lost
//
// Nothing outside the file's bytes is ever read: a header that promises
// more than the file holds is reported as truncated.
namespace images {

enum class VolumeSystem { kHfs, kMfs };

// "HFS", "MFS".
const char* VolumeSystemName(VolumeSystem system);

struct VolumeLocation {
  std::uint64_t offset = 0;  // in the disk's bytes
  std::uint64_t length = 0;
  VolumeSystem file_system = VolumeSystem::kHfs;
  // For a volume of a partition map: the entry's number (1 = the first
  // entry, in the block after the driver descriptor) and its name.
  std::optional<std::uint32_t> partition_entry;
  std::string partition_name;
};

struct DetectedImage {
  // For the user: "raw volume", "DiskCopy 4.2 image", "Apple partition
  // map", "DiskCopy 4.2 image in MacBinary II", ...
  std::string form;
  // Where the disk's own bytes lie in the file: what a rescue map speaks of
  // and what the volumes' offsets count from.
  std::uint64_t disk_offset = 0;
  std::uint64_t disk_length = 0;
  std::vector<VolumeLocation> volumes;  // never empty
  // What was found and left alone, one line each: partitions past the
  // image's end, partitions of other file systems.
  std::vector<std::string> notes;
};

struct Detection {
  std::optional<DetectedImage> image;
  // When no image: what was found instead, for "IMAGE: not a Mac volume
  // (REASON)": "no HFS or MFS signature at byte 1024".
  std::string reason;
};

Detection DetectImage(std::span<const std::uint8_t> file);

}  // namespace images
