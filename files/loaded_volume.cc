#include "files/loaded_volume.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

LoadedVolume Failed(std::string message) {
  LoadedVolume failed;
  failed.error = std::move(message);
  return failed;
}

// The disk's unread sectors as the volume's own; the disk's taken when
// no other volume needs them.
template <typename DiskSectors>
hfs::SectorSet VolumeSectors(DiskSectors&& disk_sectors, const OpenedImage& image) {
  const std::uint64_t first = image.volume_start / hfs::kSectorSize;
  const std::uint64_t end = first + (image.volume.size() + hfs::kSectorSize - 1) / hfs::kSectorSize;
  return std::forward<DiskSectors>(disk_sectors).Slice(first, end);
}

// The disk's sectors that hold the rescue's marker, the disk read a piece
// at a time; why the file could not be read, or "".
std::string MarkedSectors(const OpenedImage& image, hfs::SectorSet& marked) {
  std::mutex found;
  return ScanDisk(image, [&](hfs::Bytes piece, std::uint64_t at) {
    hfs::SectorSet in_piece;
    rescue::AddMarkedSectors(piece, static_cast<std::uint32_t>(at / hfs::kSectorSize), in_piece);
    if (in_piece.empty()) return;
    const std::lock_guard<std::mutex> lock(found);
    marked.merge(in_piece);
  });
}

// Without a map an image cut short tells of itself: what a volume that
// runs to the image's end claims past it was never read. The disk is
// padded to that claim (its bytes zeros) and those sectors, a sector cut
// short included, are added to `cut_short`.
void PadCutShort(OpenedImage& image, hfs::SectorSet& cut_short) {
  const std::uint64_t in_image = image.disk.size();
  if (image.volume_start + image.volume.size() != in_image) return;
  const std::uint64_t claimed =
      std::min(image.volume_start + SizeClaimed(image.volume), kLargestImage);
  if (claimed <= in_image) return;
  PadDisk(image, claimed);
  cut_short.InsertRun(in_image / hfs::kSectorSize,
                      (claimed + hfs::kSectorSize - 1) / hfs::kSectorSize);
}

// The tree (and the damage report) of `loaded` by its unread sectors; the
// whole message when there is no volume, or "".
std::string ReadTree(LoadedVolume& loaded, const std::string& image_path) {
  const hfs::Bytes volume = loaded.image.volume;
  loaded.tree = {};
  loaded.damage_report.clear();
  if (loaded.image.file_system == images::VolumeSystem::kMfs) {
    mfs::ReadResult read = mfs::ReadVolume(volume, loaded.unread);
    if (!read.tree) return image_path + ": " + read.error;
    loaded.tree = std::move(*read.tree);
    for (const std::string& problem : loaded.tree.problems) loaded.damage_report += problem + "\n";
    return "";
  }
  const hfs::ParsedVolume parsed = hfs::ParseVolume(volume, loaded.unread);
  if (!parsed.volume) return image_path + ": " + parsed.error;
  loaded.tree = hfs::ToFileTree(*parsed.volume);
  if (!loaded.unread.empty() || !parsed.volume->problems.empty()) {
    loaded.damage_report = rescue::VolumeReport(volume, loaded.unread);
  }
  return "";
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
  // One map, or one scan, for the disk that every volume of the image shares.
  rescue::ScannedMap map;
  hfs::SectorSet disk_unread;
  std::thread scan;
  std::string scan_fault;
  hfs::SectorSet cut_short;  // without a map: past the end of an image cut short
  if (!map_used.empty()) {
    // Only looked at: the map's blocks go straight into the unread sectors.
    map = rescue::ScanMap(map_used, true, [&](const images::MapBlock& block) {
      rescue::AddUnreadSectors(block, disk_unread);
    });
    if (map.state == rescue::LoadedMap::State::kRefused) return {Failed(map.message)};
    if (map.state == rescue::LoadedMap::State::kMissing) {
      return {Failed(map_used + ": can't open: No such file or directory")};
    }
    // What the rescue never reached is unread anyway: each disk as large
    // as its map says (up to the largest image: a map of a larger disk, or
    // of an absurd size, costs no more).
    const auto in_map =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(map.size), kLargestImage);
    std::uint64_t in_image = 0, volumes_end = 0;
    for (OpenedImage& image : opened.volumes) {
      in_image = image.disk.size();
      PadDisk(image, in_map);
      volumes_end = std::max<std::uint64_t>(volumes_end, image.volume_start + image.volume.size());
    }
    // Only what the volumes hold matters: the sectors the map lists as not
    // read, those past its end, and those past the image's end (a sector
    // cut short included), which the image does not hold whatever the map
    // says. (Each volume takes its own sectors of them: VolumeSectors.)
    const std::uint64_t first = std::min(in_image, in_map) / hfs::kSectorSize;
    const std::uint64_t end = (volumes_end + hfs::kSectorSize - 1) / hfs::kSectorSize;
    disk_unread.InsertRun(first, end);
  } else if (!opened.volumes.empty()) {
    // Most disks hold no marker: their volumes are read while the scan
    // runs, as if none did, and read again only for a marker found.
    scan = std::thread(
        [&, disk = opened.volumes.front()] { scan_fault = MarkedSectors(disk, disk_unread); });
    for (OpenedImage& image : opened.volumes) PadCutShort(image, cut_short);
  }
  std::vector<LoadedVolume> loaded_volumes;
  for (OpenedImage& image : opened.volumes) {
    LoadedVolume loaded;
    loaded.image = std::move(image);
    loaded.map_path = map_used;
    if (!scan.joinable()) {
      // The last volume takes the disk's sectors: they are not held beside its tree.
      loaded.unread = &image == &opened.volumes.back()
                          ? VolumeSectors(std::move(disk_unread), loaded.image)
                          : VolumeSectors(disk_unread, loaded.image);
    }
    loaded.error = ReadTree(loaded, image_path);
    loaded_volumes.push_back(std::move(loaded));
  }
  if (scan.joinable()) {
    scan.join();
    if (!scan_fault.empty()) return {Failed(image_path + ": can't read: " + scan_fault)};
    disk_unread.merge(cut_short);
    for (LoadedVolume& loaded : loaded_volumes) {
      loaded.unread = VolumeSectors(disk_unread, loaded.image);
      if (!loaded.unread.empty()) loaded.error = ReadTree(loaded, image_path);
    }
  }
  for (const LoadedVolume& loaded : loaded_volumes) {
    if (!loaded.error.empty()) return {Failed(loaded.error)};
  }
  if (!loaded_volumes.empty()) loaded_volumes.front().image_notes = std::move(opened.notes);
  return loaded_volumes;
}

}  // namespace files
