#pragma once
#include <string>

#include "images/image_forms.h"

// The files of a rescued disk beside its raw image:
//
//   IMAGE           the raw image the rescue reads into and resumes from
//   IMAGE.map       its map
//   STEM.dc42       -f dc42: the DiskCopy 4.2 image, STEM being IMAGE with
//                   its extension cut off (disk.img -> disk.dc42)
//   STEM.bin        -f macbinary: that image in MacBinary II
//   STEM.report.txt --batch: the summary of the disk's rescue
//
// The DiskCopy and MacBinary files are written anew from the raw image at
// the end of every run (to a temporary name, synced, renamed), so a run
// that resumes a rescue leaves them made from the image as it then is.
namespace rescue {

// IMAGE with its extension (from the last '.' of its file name, not its
// first character) replaced by `extension`; appended instead when the
// result would be IMAGE itself.
std::string BesideImage(const std::string& image, const std::string& extension);
// Where the form's file goes; "" for raw, which is IMAGE itself.
std::string ConvertedPath(const std::string& image, images::ImageForm form);
std::string ReportPath(const std::string& image);
// The disk name of a disk without a volume: IMAGE's file name without its
// extension ("DISK001").
std::string NameOfImage(const std::string& image);
// The folder IMAGE is in: "" for the current one.
std::string FolderOf(const std::string& image);

}  // namespace rescue
