#pragma once
#include <string>
#include <vector>

// The rescues a folder holds from earlier runs: each an image with its map
// beside it. A batch's folder is a box a later run comes back to.
namespace rescue {

struct FolderImage {
  std::string image;  // as the folder's name leads to it: "box/Games.img"
  std::string map;    // IMAGE.map
};

// The images named after their volumes (NAME.img with NAME.img.map, both
// regular files, neither hidden) in `directory` ("" for here), by name.
std::vector<FolderImage> ImagesInFolder(const std::string& directory);

// What killed unnamed runs left in `directory`: their work files
// (.trakkel-rescue-work001.img, ...) with a map beside them, by name.
std::vector<FolderImage> WorkFilesInFolder(const std::string& directory);

// `name` in `directory` as the programs spell it ("" for here).
std::string InFolder(const std::string& directory, const std::string& name);

}  // namespace rescue
