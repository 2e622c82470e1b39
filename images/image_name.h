#pragma once
#include <functional>
#include <string>
#include <string_view>

// Image files named after their volume, never over an existing file:
//
//   volume "Games"        Games.img, else Games-2.img, Games-3.img, ...
//   no volume name        DISK001.img, else DISK002.img, ...
//
// The first name that is free when the file is made is taken, and taking it
// is the making: a file is created only where none stood (O_EXCL), so two
// runs filling one directory never share or overwrite a name.
namespace images {

// The stem of the image files of one disk.
struct ImageStem {
  std::string text;       // "Games", or "DISK" for a disk without a name
  bool numbered = false;  // a number always (DISK001), not only from the second on
};

// The stem for a volume named `volume_name` (UTF-8 text, converted from
// the volume's Mac Roman). What a Linux file name can't hold or a shell
// user trips over becomes '_': '/', NUL and control characters, and a '.'
// or '-' at the start, so the file is neither hidden nor taken for an
// option; on Windows also what its file names can't hold
// (images/host_file_names.h). A name longer than 200 bytes is cut there, at a character's
// start, so the file name stays within the system's limit. An empty name
// gives the numbered stem "DISK".
ImageStem ImageStemForVolume(std::string_view volume_name);

// The `n`th candidate name (n = 1, 2, ...) for `stem` with `extension` (its
// dot included, e.g. ".img"; may be empty): Games.img, Games-2.img, ... or
// DISK001.img, DISK002.img, ...
std::string ImageFileName(const ImageStem& stem, std::string_view extension, int n);

// Where ClaimFirstFree ended: the path claimed, or the errno of the failure
// that stopped it (then `path` is the candidate that failed).
struct ClaimedName {
  std::string path;
  int error = 0;
};

// Calls `claim(path)` on dir/ImageFileName(stem, extension, n) for n = 1,
// 2, ... while it fails with EEXIST. `claim` makes the file at the path
// only when nothing stands there (open with O_CREAT | O_EXCL, link) and
// returns 0 or the errno of its failure.
ClaimedName ClaimFirstFree(const std::string& dir, const ImageStem& stem,
                           std::string_view extension,
                           const std::function<int(const std::string& path)>& claim);

}  // namespace images
