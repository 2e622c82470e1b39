/*
 * Readies the image and the map of a run. The map is loaded first, since whether there is one
 * decides if an image with bytes in it is taken up or refused; then the open image is compared
 * with the drive and the map, a new map is saved, and the image is lengthened to a whole disk.
 * Each check returns an empty string to go on or the text of a refusal, and the first refusal ends
 * the work.
 */
#include "rescue/run_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "rescue/map_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// Device and inode together identify a file, so links and other spellings of a path match too. A
// path that stat can't reach counts as different.
bool SameNode(const struct stat& a, const std::string& path) {
  struct stat b;
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SamePaths(const std::string& a, const std::string& b) {
  struct stat info;
  return ::stat(a.c_str(), &info) == 0 && SameNode(info, b);
}

// IMAGE, opened or made by the rules above; "" or the refusal.
std::string OpenImage(const Settings& settings, RunFiles& files) {
  const std::string& path = settings.image;
  struct stat info;
  const bool exists = ::stat(path.c_str(), &info) == 0;
  // Only ENOENT means the image may be made; a folder without search permission, say, ends the run
  // here.
  if (!exists && errno != ENOENT) return "can't open " + path + ": " + std::strerror(errno);
  if (exists && !S_ISREG(info.st_mode)) return path + " is not a regular file";
  const std::int64_t read_end = files.map.ReadEnd();
  if (!exists) {
    if (files.resumed && read_end > 0) {
      return "the map " + settings.map + " lists " + Grouped(files.map.BytesWith(kFinished)) +
             " bytes read into " + path + ", which does not exist";
    }
    if (!files.image.Create(path)) return "can't create " + path + ": " + files.image.Reason();
    return "";
  }
  const std::int64_t size = info.st_size;
  if (!files.resumed && size > 0) {
    return path + " exists, and its map " + settings.map +
           " does not: refusing to write into it (name its map with -m, or remove it)";
  }
  if (size > kDiskBytes) {
    return path + " is " + Grouped(size) + " bytes long, more than a disk of " +
           Grouped(kDiskBytes);
  }
  // A short image passes while it covers what the map lists as read; OpenRunFiles lengthens it
  // later.
  if (size < read_end) {
    return path + " is " + Grouped(size) + " bytes long, but its map " + settings.map +
           " lists bytes read up to " + Grouped(read_end);
  }
  if (!files.image.Open(path)) return "can't open " + path + ": " + files.image.Reason();
  return "";
}

std::string CheckIdentities(const Settings& settings, RunFiles& files) {
  struct stat image;
  // Asks the open descriptor, not the path, so the file compared is the one that is open for the
  // run.
  if (::fstat(files.image.fd(), &image) != 0) {
    return "can't open " + settings.image + ": " + std::strerror(errno);
  }
  if (SameNode(image, settings.drive_path)) {
    return settings.image + " is the disk in " + DriveName(settings) +
           ": refusing to write into it";
  }
  if (SameNode(image, settings.map))
    return "the map " + settings.map + " is " + settings.image + " itself";
  return "";
}

}  // namespace

std::string OpenRunFiles(const Settings& settings,
                         const std::function<std::string(const RescueMap&)>& format,
                         RunFiles& files) {
  // The drive's path may hold nothing yet (no disk): then its name tells.
  if (settings.map == settings.drive_path || SamePaths(settings.map, settings.drive_path)) {
    return "the map " + settings.map + " is the disk in " + DriveName(settings) +
           ": refusing to write it";
  }
  LoadedMap loaded = LoadMap(settings.map);
  if (loaded.state == LoadedMap::State::kRefused) return loaded.message;
  files.resumed = loaded.state == LoadedMap::State::kLoaded;
  files.map = files.resumed ? loaded.map : RescueMap();

  if (std::string refusal = OpenImage(settings, files); !refusal.empty()) return refusal;
  if (std::string refusal = CheckIdentities(settings, files); !refusal.empty()) {
    files.image.RemoveCreated();
    return refusal;
  }
  if (!files.resumed) {
    // The map is saved before the image is lengthened: a run that ends between the two steps
    // leaves a map beside the image, not a long image without one, which the next run would
    // refuse.
    if (const std::string failure = SaveMap(settings.map, format(files.map)); !failure.empty()) {
      files.image.RemoveCreated();
      return "can't write the map " + settings.map + ": " + failure;
    }
  }
  const std::int64_t size = files.image.Size();
  if (size < 0 || (size < kDiskBytes && !files.image.Extend(kDiskBytes))) {
    return "can't make " + settings.image + " " + Grouped(kDiskBytes) +
           " bytes long: " + files.image.Reason();
  }
  return "";
}

}  // namespace rescue
