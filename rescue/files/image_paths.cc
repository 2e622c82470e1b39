/*
 * Derives the names of a disk's other files from the image's path by text alone, without looking
 * at the file system.
 */
#include "rescue/files/image_paths.h"

#include "common/file_name.h"

namespace rescue {

std::string BesideImage(const std::string& image, const std::string& extension) {
  const std::size_t name_start = common::FileNameStart(image);
  const std::size_t dot = image.rfind('.');
  std::string path = image;
  // In box.d/disk the last dot lies before the file name, and in .img it is the name's first
  // character; neither is cut.
  if (dot != std::string::npos && dot > name_start) path = image.substr(0, dot);
  path += extension;
  // disk.dc42 with ".dc42" would name the image itself, so it becomes disk.dc42.dc42.
  return path == image ? image + extension : path;
}

std::string ConvertedPath(const std::string& image, images::ImageForm form) {
  switch (form) {
    case images::ImageForm::kRaw:
      return "";
    case images::ImageForm::kDiskCopy:
      return BesideImage(image, ".dc42");
    case images::ImageForm::kMacBinary:
      return BesideImage(image, ".bin");
  }
  return "";
}

std::string ReportPath(const std::string& image) { return BesideImage(image, ".report.txt"); }

std::string FolderOf(const std::string& image) { return common::FolderOfPath(image); }

std::string NameOfImage(const std::string& image) {
  const std::string stem = BesideImage(image, "");
  return stem.substr(common::FileNameStart(stem));
}

}  // namespace rescue
