/*
 * Makes the work file of an unnamed rescue and later moves the image and map to names taken from
 * the volume. Both steps hand ClaimFirstFree a function that tries to take one candidate name and
 * returns 0 or an errno. NameAfterVolume adds the new names as hard links and drops the work names
 * last, so the data has a name throughout.
 */
#include "rescue/files/volume_naming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "images/image_name.h"
#include "rescue/files/image_paths.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// lstat counts a dangling link as standing, and an error other than ENOENT counts as taken too.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Makes an empty file where none stands; 0 or the errno.
int CreateEmpty(const std::string& path) {
  // O_EXCL makes the test for a free name and the making of the file one step.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

common::Result<WorkFile> MakeWorkFile(const std::string& directory) {
  const images::ClaimedName claimed = images::ClaimFirstFree(
      directory, {".trakkel-rescue-work", true}, ".img", [](const std::string& path) {
        // A map left by an earlier work file would be taken for this one's.
        if (Exists(path + ".map")) return EEXIST;
        return CreateEmpty(path);
      });
  if (claimed.error != 0) {
    return common::Error{CantCreate(claimed.path, std::strerror(claimed.error)), claimed.error};
  }
  return WorkFile{claimed.path, claimed.path + ".map"};
}

common::Result<NamedImage> NameAfterVolume(
    const WorkFile& work, const std::string& directory, const DiskIdentity& identity,
    images::ImageForm form, bool report,
    const std::function<bool(const std::string& image)>& taken) {
  const images::ImageStem stem =
      images::ImageStemForVolume(identity.hfs ? identity.volume_name : "");
  const images::ClaimedName claimed =
      images::ClaimFirstFree(directory, stem, ".img", [&](const std::string& path) {
        std::vector<std::string> made;
        // The errno arrives as an argument, read before the unlinks can change it.
        const auto undo = [&](int error) {
          for (const std::string& file : made) ::unlink(file.c_str());
          return error;
        };
        if (taken(path)) return EEXIST;
        // link fails on a name that exists, where rename would replace it. If Games.img is free
        // but Games.img.map is not, the second link fails, undo removes Games.img and the caller
        // gets EEXIST.
        if (::link(work.image.c_str(), path.c_str()) != 0) return errno;
        made.push_back(path);
        if (::link(work.map.c_str(), (path + ".map").c_str()) != 0) return undo(errno);
        made.push_back(path + ".map");
        std::vector<std::string> held;
        if (form != images::ImageForm::kRaw) held.push_back(ConvertedPath(path, form));
        if (report) held.push_back(ReportPath(path));
        for (const std::string& file : held) {
          if (const int error = CreateEmpty(file); error != 0) return undo(error);
          made.push_back(file);
        }
        return 0;
      });
  // On failure the work files still have their own names, since only extra links were made and
  // undone.
  if (claimed.error != 0) {
    return common::Error{CantCreate(claimed.path, std::strerror(claimed.error)), claimed.error};
  }
  ::unlink(work.image.c_str());
  ::unlink(work.map.c_str());
  return NamedImage{claimed.path, claimed.path + ".map"};
}

}  // namespace rescue
