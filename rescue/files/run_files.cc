/*
 * Settles whether a rescue may start on its IMAGE and map, and leaves the image open and the map
 * loaded in RunFiles. The checks that only look run first, and the map is loaded before the others
 * because they compare the form's file and the image with what it records. The image is then
 * opened or made and its identity checked through the descriptor. Only after that are stale saves
 * cleared, a first map saved and a short image lengthened. The helpers pass a refusal up as text,
 * with "" meaning go on.
 */
#include "rescue/files/run_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "rescue/files/image_paths.h"
#include "rescue/files/run_outputs.h"
#include "rescue/map/map_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// IMAGE, opened or made by the rules above; "" or the refusal.
std::string OpenImage(const Settings& settings, RunFiles& files) {
  const std::string& path = settings.image;
  struct stat info;
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return CantOpen(path, std::strerror(errno));
  // stat follows links and lstat does not, so a name that only lstat finds is a link whose target
  // is missing.
  if (struct stat link; !exists && ::lstat(path.c_str(), &link) == 0) {
    return ImageIsADanglingLink(path);
  }
  if (exists && !S_ISREG(info.st_mode)) return NotARegularFile(path);
  const std::int64_t read_end = files.map.ReadEnd();
  if (!exists) {
    // A resumed run may make the image anew only while read_end is 0. Otherwise the map would
    // count bytes as read that the new file lacks.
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
  // With read_end 1024, an image of 512 bytes is refused and one of 1024 passes, to be lengthened
  // later.
  if (size < read_end) {
    return ImageShorterThanMap(path, size, settings.map, read_end);
  }
  if (!files.image.Open(path)) return CantOpen(path, files.image.Reason());
  return "";
}

// The open IMAGE against the drive and the other outputs once more: it
// may be a file made just now.
std::string CheckIdentities(const Settings& settings, RunFiles& files) {
  // Asked of the descriptor, not the path, so the answer is about the very file the run will
  // write.
  const std::optional<common::FileIdentity> image = common::IdentityOfDescriptor(files.image.fd());
  if (!image) return CantOpen(settings.image, std::strerror(errno));
  return CheckOutputs(settings, RescueOutputs(settings), image);
}

// A form's file beside IMAGE that this rescue did not write may be
// anything: it is refused.
std::string FormInTheWay(const Settings& settings, const RunFiles& files) {
  const std::string form = ConvertedPath(settings.image, settings.form);
  struct stat info;
  if (form.empty() || settings.name_after_volume || ::lstat(form.c_str(), &info) != 0) return "";
  if (!files.resumed) return ConvertedExists(form, settings.image);
  // The same name is not enough: the file as it stands now must also match the record taken from
  // the map.
  if (files.form && files.form->name == form && RecordOf(form) == files.form) return "";
  return ConvertedNotRecorded(form, settings.map);
}

}  // namespace

std::optional<common::Error> OpenRunFiles(
    const Settings& settings, const std::function<std::string(const images::RescueMap&)>& format,
    RunFiles& files) {
  if (std::string refusal = CheckOutputs(settings, RescueOutputs(settings)); !refusal.empty()) {
    return common::Error{refusal};
  }
  LoadedMap loaded = LoadMap(settings.map);
  if (loaded.state == LoadedMap::State::kRefused) return common::Error{loaded.message};
  files.resumed = loaded.state == LoadedMap::State::kLoaded;
  files.map = files.resumed ? loaded.map : images::RescueMap();
  files.form = loaded.form;
  files.folder = loaded.folder;
  if (std::string refusal = FormInTheWay(settings, files); !refusal.empty()) {
    return common::Error{refusal};
  }

  if (std::string refusal = OpenImage(settings, files); !refusal.empty()) {
    return common::Error{refusal};
  }
  if (std::string refusal = CheckIdentities(settings, files); !refusal.empty()) {
    files.image.RemoveCreated();
    return common::Error{refusal};
  }
  RemoveStaleSaves(settings.map);
  // The first map is saved before the image is lengthened. A run stopped between the two leaves an
  // empty image and a map with nothing read, which OpenImage accepts next time. In the other order
  // it would leave a full-length image without a map, which is refused.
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
