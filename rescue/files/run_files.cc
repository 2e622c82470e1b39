#include "rescue/files/run_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "rescue/map/map_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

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
  if (!exists && errno != ENOENT) return CantOpen(path, std::strerror(errno));
  if (exists && !S_ISREG(info.st_mode)) return NotARegularFile(path);
  const std::int64_t read_end = files.map.ReadEnd();
  if (!exists) {
    if (files.resumed && read_end > 0) {
      return MapListsMissingImage(settings.map, files.map.BytesWith(images::kFinished), path);
    }
    if (!files.image.Create(path)) return CantCreate(path, files.image.Reason());
    return "";
  }
  const std::int64_t size = info.st_size;
  if (!files.resumed && size > 0) {
    return ImageWithoutMap(path, settings.map);
  }
  if (size > drives::kDiskBytes) {
    return ImageTooLong(path, size);
  }
  if (size < read_end) {
    return ImageShorterThanMap(path, size, settings.map, read_end);
  }
  if (!files.image.Open(path)) return CantOpen(path, files.image.Reason());
  return "";
}

std::string CheckIdentities(const Settings& settings, RunFiles& files) {
  struct stat image;
  if (::fstat(files.image.fd(), &image) != 0) {
    return CantOpen(settings.image, std::strerror(errno));
  }
  if (SameNode(image, settings.drive_path)) {
    return ImageIsTheDisk(settings.image, DriveName(settings));
  }
  if (SameNode(image, settings.map)) return MapIsTheImage(settings.map, settings.image);
  return "";
}

}  // namespace

std::optional<common::Error> OpenRunFiles(
    const Settings& settings, const std::function<std::string(const images::RescueMap&)>& format,
    RunFiles& files) {
  // The drive's path may hold nothing yet (no disk): then its name tells.
  if (settings.map == settings.drive_path || SamePaths(settings.map, settings.drive_path)) {
    return common::Error{MapIsTheDisk(settings.map, DriveName(settings))};
  }
  LoadedMap loaded = LoadMap(settings.map);
  if (loaded.state == LoadedMap::State::kRefused) return common::Error{loaded.message};
  files.resumed = loaded.state == LoadedMap::State::kLoaded;
  files.map = files.resumed ? loaded.map : images::RescueMap();

  if (std::string refusal = OpenImage(settings, files); !refusal.empty()) {
    return common::Error{refusal};
  }
  if (std::string refusal = CheckIdentities(settings, files); !refusal.empty()) {
    files.image.RemoveCreated();
    return common::Error{refusal};
  }
  if (!files.resumed) {
    if (const auto failure = SaveMap(settings.map, format(files.map))) {
      files.image.RemoveCreated();
      return common::Error{CantWriteMap(settings.map, failure->message), failure->code};
    }
  }
  const std::int64_t size = files.image.Size();
  if (size < 0 || (size < drives::kDiskBytes && !files.image.Extend(drives::kDiskBytes))) {
    return common::Error{CantExtend(settings.image, files.image.Reason())};
  }
  return std::nullopt;
}

}  // namespace rescue
