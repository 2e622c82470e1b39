#include "files/loaded_volume.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "drives/geometry.h"
#include "rescue/map/map_file.h"
#include "rescue/report/volume_report.h"
#include "volumes/hfs/file_tree.h"
#include "volumes/hfs/volume.h"

namespace files {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

hfs::Bytes BytesOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string MapBeside(const std::string& image) {
  if (Exists(image + ".map")) return image + ".map";
  for (const std::string suffix : {".dc42", ".bin"}) {
    if (image.size() > suffix.size() && image.ends_with(suffix)) {
      const std::string map = image.substr(0, image.size() - suffix.size()) + ".img.map";
      if (Exists(map)) return map;
    }
  }
  return "";
}

LoadedVolume LoadVolume(const std::string& image_path, const std::string& map_path) {
  LoadedVolume loaded;
  loaded.image = OpenImage(image_path);
  if (!loaded.image.error.empty()) {
    loaded.error = loaded.image.unread_kind
                       ? image_path + ": " + loaded.image.error
                       : image_path + ": not a Mac volume (" + loaded.image.error + ")";
    return loaded;
  }
  loaded.map_path = map_path.empty() ? MapBeside(image_path) : map_path;
  if (!loaded.map_path.empty()) {
    const rescue::LoadedMap map = rescue::LoadMap(loaded.map_path);
    if (map.state == rescue::LoadedMap::State::kRefused) {
      loaded.error = map.message;
      return loaded;
    }
    if (map.state == rescue::LoadedMap::State::kMissing) {
      loaded.error = loaded.map_path + ": can't open: No such file or directory";
      return loaded;
    }
    // What the rescue never reached is unread anyway.
    if (loaded.image.volume.size() < std::size_t{drives::kDiskBytes}) {
      auto padded = std::make_shared<std::string>(drives::kDiskBytes, '\0');
      std::memcpy(padded->data(), loaded.image.volume.data(), loaded.image.volume.size());
      loaded.image.volume = BytesOf(*padded);
      loaded.image.storage = std::move(padded);
    }
    loaded.unread = rescue::UnreadSectorsOf(map.map);
  } else {
    // The marker names a diskette's sectors: only those can hold it.
    const hfs::Bytes disk = loaded.image.volume.first(
        std::min<std::size_t>(loaded.image.volume.size(), drives::kDiskBytes));
    loaded.unread = rescue::MarkedSectorsOf(disk);
  }
  const hfs::Bytes volume = loaded.image.volume;
  const hfs::ParsedVolume parsed = hfs::ParseVolume(volume, loaded.unread);
  if (!parsed.volume) {
    loaded.error = image_path + ": " + parsed.error;
    return loaded;
  }
  loaded.tree = hfs::ToFileTree(*parsed.volume);
  if (!loaded.unread.empty() || !parsed.volume->problems.empty()) {
    loaded.damage_report = rescue::VolumeReport(volume, loaded.unread);
  }
  return loaded;
}

}  // namespace files
