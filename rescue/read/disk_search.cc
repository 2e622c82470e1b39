#include "rescue/read/disk_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "rescue/files/image_bytes.h"
#include "rescue/map/map_file.h"
#include "rescue/read/identity_check.h"
#include "volumes/hfs/master_directory_block.h"

namespace rescue {
namespace {

constexpr int kMdbSector = 2;

// What a master directory block sector says of its volume, when it was read.
struct VolumeSeen {
  bool read = false;
  bool hfs = false;
  std::string name;  // Mac Roman bytes
  std::uint32_t created = 0;
};

VolumeSeen VolumeIn(const std::uint8_t* sector) {
  const hfs::MasterDirectoryBlock mdb =
      hfs::ReadMasterDirectoryBlock(hfs::Bytes(sector, hfs::kMdbSize));
  VolumeSeen seen;
  seen.read = true;
  if (mdb.signature != hfs::kHfsSignature) return seen;
  seen.hfs = true;
  seen.name = mdb.name;
  seen.created = mdb.created;
  return seen;
}

// The volume in the master directory block of the image at `path`, which
// its map lists as read: one sector read, not the whole image.
VolumeSeen VolumeInImage(const std::string& path) {
  std::array<std::uint8_t, drives::kSectorSize> sector{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = ::pread(fd, sector.data(), sector.size(), drives::SectorPosition(kMdbSector));
  ::close(fd);
  if (got != static_cast<ssize_t>(sector.size())) return {};
  return VolumeIn(sector.data());
}

bool MayBeTheSame(const VolumeSeen& disk, const VolumeSeen& image) {
  if (!disk.read || !image.read) return true;
  if (disk.hfs != image.hfs) return false;
  return !disk.hfs || (disk.name == image.name && disk.created == image.created);
}

}  // namespace

std::optional<std::size_t> FindDiskAmong(drives::DriveBackend& drive,
                                         const std::vector<FolderImage>& images) {
  if (images.empty()) return std::nullopt;
  std::array<std::uint8_t, drives::kSectorSize> sector{};
  const drives::SectorPlace mdb = drives::PlaceOf(kMdbSector);
  VolumeSeen disk;
  const std::uint8_t status = drive.ReadSector(mdb.head, mdb.cylinder, mdb.sector, sector.data());
  // An empty drive is no disk of any image: the run says so itself.
  if (status == drives::kStatusNotReady) return std::nullopt;
  if (status == drives::kStatusOk) disk = VolumeIn(sector.data());
  for (std::size_t index = 0; index < images.size(); ++index) {
    const LoadedMap loaded = LoadMap(images[index].map);
    if (loaded.state != LoadedMap::State::kLoaded) continue;
    if (loaded.map.BytesWith(images::kFinished) == 0) continue;
    VolumeSeen seen;
    if (loaded.map.Sector(kMdbSector) == images::SectorState::kRead) {
      seen = VolumeInImage(images[index].image);
    }
    if (!MayBeTheSame(disk, seen)) continue;
    common::Result<std::vector<std::uint8_t>> bytes = ReadImage(images[index].image);
    if (!bytes) continue;
    std::vector<std::uint8_t>& image = *bytes;
    if (static_cast<std::int64_t>(image.size()) < loaded.map.ReadEnd()) continue;
    image.resize(drives::kDiskBytes);
    if (CompareWithImage(drive, loaded.map, image).result == DiskComparison::Result::kSame) {
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace rescue
