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
#include "volumes/mfs/mfs_volume.h"

namespace files {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

hfs::Bytes BytesOf(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

LoadedVolume Failed(std::string message) {
  LoadedVolume failed;
  failed.error = std::move(message);
  return failed;
}

// The disk's unread sectors as the volume's own.
hfs::SectorSet VolumeSectors(const hfs::SectorSet& disk_sectors, const OpenedImage& image) {
  hfs::SectorSet sectors;
  const std::uint64_t first = image.volume_start / hfs::kSectorSize;
  const std::uint64_t end = first + (image.volume.size() + hfs::kSectorSize - 1) / hfs::kSectorSize;
  for (const std::uint32_t sector : disk_sectors) {
    if (sector >= first && sector < end) sectors.insert(static_cast<std::uint32_t>(sector - first));
  }
  return sectors;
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

std::vector<LoadedVolume> LoadVolumes(const std::string& image_path, const std::string& map_path) {
  OpenedImages opened = OpenImage(image_path);
  if (!opened.error.empty()) return {Failed(image_path + ": " + opened.error)};
  const std::string map_used = map_path.empty() ? MapBeside(image_path) : map_path;
  std::vector<LoadedVolume> loaded_volumes;
  for (OpenedImage& image : opened.volumes) {
    LoadedVolume loaded;
    loaded.image = std::move(image);
    loaded.map_path = map_used;
    hfs::SectorSet disk_unread;
    if (!map_used.empty()) {
      const rescue::LoadedMap map = rescue::LoadMap(map_used);
      if (map.state == rescue::LoadedMap::State::kRefused) return {Failed(map.message)};
      if (map.state == rescue::LoadedMap::State::kMissing) {
        return {Failed(map_used + ": can't open: No such file or directory")};
      }
      // What the rescue never reached is unread anyway.
      if (loaded.image.disk.size() < std::size_t{drives::kDiskBytes}) {
        auto padded = std::make_shared<std::string>(drives::kDiskBytes, '\0');
        std::memcpy(padded->data(), loaded.image.disk.data(), loaded.image.disk.size());
        // A volume that reached the end of the image reaches the disk's.
        const bool to_end =
            loaded.image.volume_start + loaded.image.volume.size() == loaded.image.disk.size();
        const std::size_t length =
            to_end ? drives::kDiskBytes - loaded.image.volume_start : loaded.image.volume.size();
        loaded.image.disk = BytesOf(*padded);
        loaded.image.volume = loaded.image.disk.subspan(loaded.image.volume_start, length);
        loaded.image.storage = std::move(padded);
      }
      disk_unread = rescue::UnreadSectorsOf(map.map);
    } else {
      // The marker names a diskette's sectors: only those can hold it.
      disk_unread = rescue::MarkedSectorsOf(loaded.image.disk.first(
          std::min<std::size_t>(loaded.image.disk.size(), drives::kDiskBytes)));
    }
    loaded.unread = VolumeSectors(disk_unread, loaded.image);
    const hfs::Bytes volume = loaded.image.volume;
    if (loaded.image.file_system == images::VolumeSystem::kMfs) {
      mfs::ReadResult read = mfs::ReadVolume(volume, loaded.unread);
      if (!read.tree) return {Failed(image_path + ": " + read.error)};
      loaded.tree = std::move(*read.tree);
      for (const std::string& problem : loaded.tree.problems)
        loaded.damage_report += problem + "\n";
    } else {
      const hfs::ParsedVolume parsed = hfs::ParseVolume(volume, loaded.unread);
      if (!parsed.volume) return {Failed(image_path + ": " + parsed.error)};
      loaded.tree = hfs::ToFileTree(*parsed.volume);
      if (!loaded.unread.empty() || !parsed.volume->problems.empty()) {
        loaded.damage_report = rescue::VolumeReport(volume, loaded.unread);
      }
    }
    loaded_volumes.push_back(std::move(loaded));
  }
  return loaded_volumes;
}

}  // namespace files
