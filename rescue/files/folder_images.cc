/*
 * Lists the images in a folder that have their map beside them. Both public listings share one
 * scan and differ only in the name test they hand it: one refuses a leading dot, the other demands
 * the work prefix, which begins with one, so no file is in both lists.
 */
#include "rescue/files/folder_images.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "common/folder_join.h"

namespace rescue {
namespace {

constexpr char kWorkPrefix[] = ".trakkel-rescue-work";
constexpr char kImageExtension[] = ".img";

// lstat does not follow links, so a symbolic link to an image is not taken for one.
bool RegularFile(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The NAME.img files of `directory` that `wanted` takes, with their maps.
std::vector<FolderImage> ImagesWhere(const std::string& directory,
                                     const std::function<bool(const std::string&)>& wanted) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
  // A folder that can't be opened gives the same empty list as one without images.
  if (folder == nullptr) return {};
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    // The length test drops a file named just ".img", which has no stem.
    if (name.size() > 4 && name.ends_with(kImageExtension) && wanted(name)) names.push_back(name);
  }
  ::closedir(folder);
  // readdir promises no order. This one goes by bytes, so Games-10.img comes before Games-2.img.
  std::sort(names.begin(), names.end());
  std::vector<FolderImage> images;
  for (const std::string& name : names) {
    const FolderImage found{InFolder(directory, name), InFolder(directory, name + ".map")};
    if (RegularFile(found.image) && RegularFile(found.map)) images.push_back(found);
  }
  return images;
}

}  // namespace

std::string InFolder(const std::string& directory, const std::string& name) {
  return common::JoinFolder(directory, name);
}

std::vector<FolderImage> ImagesInFolder(const std::string& directory) {
  return ImagesWhere(directory, [](const std::string& name) { return !name.starts_with("."); });
}

std::vector<FolderImage> WorkFilesInFolder(const std::string& directory) {
  return ImagesWhere(directory,
                     [](const std::string& name) { return name.starts_with(kWorkPrefix); });
}

}  // namespace rescue
