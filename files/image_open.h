#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "volumes/hfs/disk.h"

// What trakkel-files reads from an image file: the bytes of the volume in
// it, unwrapped from what holds it, told apart by content, never by name:
// MacBinary II around either of the others, DiskCopy 4.2 (84-byte header,
// the disk's sectors, tag data after them, skipped), or the raw volume
// itself. The one place that knows image forms: when the project's own
// form detection grows partition maps, it is swapped in here.
namespace files {

struct OpenedImage {
  std::shared_ptr<const void> storage;  // what holds the bytes: the file's mapping
  hfs::Bytes volume;                    // the volume's bytes, inside `storage`
  std::uint64_t volume_offset = 0;      // where they start in the image file
  std::string form;                     // "raw", "DiskCopy 4.2", "MacBinary II, DiskCopy 4.2"
  std::string error;                    // when there is no volume: what was found, for the user
  bool unread_kind = false;             // a Mac volume or map of a kind this version does not read
};

// Maps and unwraps the image file at `path`; its bytes are read as they
// are needed, so a volume of any size costs no more memory than its files.
OpenedImage OpenImage(const std::string& path);

// Unwraps `bytes` (an image file's contents) to the volume in them; the
// volume is a part of `bytes`, which the caller keeps.
OpenedImage UnwrapImage(hfs::Bytes bytes);

}  // namespace files
