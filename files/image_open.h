#pragma once
#include <cstdint>
#include <string>

// What trakkel-files reads from an image file: the bytes of the volume in
// it, unwrapped from what holds it, told apart by content, never by name:
// MacBinary II around either of the others, DiskCopy 4.2 (84-byte header,
// the disk's sectors, tag data after them, skipped), or the raw volume
// itself. The one place that knows image forms: when the project's own
// form detection grows partition maps, it is swapped in here.
namespace files {

struct OpenedImage {
  std::string volume;               // the volume's bytes
  std::uint64_t volume_offset = 0;  // where they start in the image file
  std::string form;                 // "raw", "DiskCopy 4.2", "MacBinary II, DiskCopy 4.2"
  std::string error;                // when there is no volume: what was found, for the user
};

// Reads and unwraps the image file at `path`.
OpenedImage OpenImage(const std::string& path);

// Unwraps `bytes` (an image file's contents) to the volume in them.
OpenedImage UnwrapImage(std::string bytes);

}  // namespace files
