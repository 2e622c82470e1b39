#pragma once
#include <optional>
#include <string>
#include <vector>

#include "drives/drive_backend.h"
#include "rescue/files/folder_images.h"

namespace rescue {

// Which of `images` (each with its map) the disk in the drive was read
// into: the first whose comparison (identity_check.h) finds the disk's
// bytes in it. An image is compared only when its volume may be the
// disk's: the same volume name and creation date, or no volume on either;
// when the disk's or the image's master directory block is unread, every
// image is. One request reads the drive's master directory block, then one
// to three a compared image. An image whose map can't be loaded is passed
// over; so is one the disk can't be confirmed as, which a new image is
// then made for rather than mix two disks.
std::optional<std::size_t> FindDiskAmong(drives::DriveBackend& drive,
                                         const std::vector<FolderImage>& images);

}  // namespace rescue
