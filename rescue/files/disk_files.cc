/*
 * Reads a rescued image, finds out which HFS volume it holds and gives its files their names.
 * MakeWorkFile claims a work name in a folder; once IdentifyDisk has told the volume,
 * NameAfterVolume moves image and map to a free name and holds the names of the converted image
 * and the report with empty files. BesideImage derives those neighbours from the image's path
 * alone, so a later call finds the same names. New names are claimed with calls that fail on an
 * existing file.
 */
#include "rescue/files/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/transfer.h"
#include "images/image_name.h"
#include "rescue/files/whole_file.h"
#include "rescue/texts.h"
#include "volumes/hfs/damage_report.h"
#include "volumes/hfs/mac_roman.h"
#include "volumes/hfs/volume.h"

namespace rescue {
namespace {

// A dangling symbolic link counts as existing, and so does a path that can't be looked at, for
// instance for lack of permission: only a plain ENOENT means the name is free.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Makes an empty file where none stands; 0 or the errno.
int CreateEmpty(const std::string& path) {
  // O_EXCL makes the check and the creation one step: of two runs after the same name, one gets
  // EEXIST.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

// Every sector the map doesn't mark kRead counts as unread, whatever its other state, and parser
// and damage report work from the same set. Without a volume the identity is returned as
// constructed. damaged_files counts the report's lines that start with "damaged: "; other lines
// stay in damage but aren't counted.
DiskIdentity IdentifyDisk(const std::vector<std::uint8_t>& disk, const images::RescueMap& map) {
  hfs::SectorSet unread;
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    if (map.Sector(lba) != images::SectorState::kRead)
      unread.insert(static_cast<std::uint32_t>(lba));
  }
  const hfs::ParsedVolume parsed = hfs::ParseVolume(disk, unread);
  DiskIdentity identity;
  if (!parsed.volume) return identity;
  const hfs::Volume& volume = *parsed.volume;
  identity.hfs = true;
  identity.mac_name = volume.mdb.name;
  identity.volume_name = hfs::MacRomanToUtf8(volume.mdb.name);
  identity.created = volume.mdb.created;
  identity.modified = volume.mdb.modified;
  for (const hfs::CatalogEntry& entry : volume.entries) {
    if (entry.kind == hfs::CatalogEntry::Kind::kFile) ++identity.files;
  }
  identity.damage = hfs::DamageReport(volume, unread);
  for (const std::string& line : identity.damage) {
    if (line.starts_with("damaged: ")) ++identity.damaged_files;
  }
  return identity;
}

// "box/disk.img" with ".bin" gives "box/disk.bin". A dot in the folder's name ("box.d/disk") or at
// the start of the file's name (".disk") begins no extension, so there the new one is appended.
std::string BesideImage(const std::string& image, const std::string& extension) {
  const std::size_t slash = image.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = image.rfind('.');
  std::string path = image;
  if (dot != std::string::npos && dot > name_start) path = image.substr(0, dot);
  path += extension;
  // "disk.bin" with ".bin" would give the image itself and have it overwritten; it becomes
  // "disk.bin.bin" instead.
  return path == image ? image + extension : path;
}

// An empty path means that there is no second file to write, as with a raw image.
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

std::string NameOfImage(const std::string& image) {
  const std::string stem = BesideImage(image, "");
  const std::size_t slash = stem.rfind('/');
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

// Gives exactly kDiskBytes bytes or an error; of a longer file only the first kDiskBytes are asked
// for.
common::Result<std::vector<std::uint8_t>> ReadImage(const std::string& path) {
  std::vector<std::uint8_t> disk(drives::kDiskBytes, 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return common::Error::FromErrno(errno);
  const common::Transfer got = common::ReadAll(fd, disk.data(), disk.size());
  ::close(fd);
  if (got.Failed()) return common::Error::FromErrno(got.error);
  if (got.Stopped()) return common::Error{"shorter than a disk"};
  return disk;
}

std::optional<common::Error> WriteConverted(const std::string& path, images::ImageForm form,
                                            const std::vector<std::uint8_t>& disk,
                                            const images::DiskFacts& facts) {
  const auto bytes = images::ImageFileBytes(form, disk, facts);
  if (!bytes) return common::Error{"not the size of a disk"};
  // The path may already hold the empty file NameAfterVolume made to keep the name, so it is
  // replaced, not created anew.
  return ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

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

// All names of a set share one stem, so a candidate counts only if every one of them is free. If
// "Games.img" can be linked but "Games.dc42" exists, the links just made are removed and EEXIST is
// returned for that candidate.
common::Result<NamedImage> NameAfterVolume(const WorkFile& work, const std::string& directory,
                                           const DiskIdentity& identity, images::ImageForm form,
                                           bool report) {
  const images::ImageStem stem =
      images::ImageStemForVolume(identity.hfs ? identity.volume_name : "");
  const images::ClaimedName claimed =
      images::ClaimFirstFree(directory, stem, ".img", [&](const std::string& path) {
        std::vector<std::string> made;
        // The error comes in by value, so the unlink calls can't change the errno that is
        // reported.
        const auto undo = [&](int error) {
          for (const std::string& file : made) ::unlink(file.c_str());
          return error;
        };
        // link fails when the target exists, so another image is never overwritten. It needs both
        // names on one file system.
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
  if (claimed.error != 0) {
    return common::Error{CantCreate(claimed.path, std::strerror(claimed.error)), claimed.error};
  }
  ::unlink(work.image.c_str());
  ::unlink(work.map.c_str());
  // The data lives on under the new links once the work names are removed; nothing was copied.
  return NamedImage{claimed.path, claimed.path + ".map"};
}

}  // namespace rescue
