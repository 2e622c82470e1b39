#include "files/image_open.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {
namespace {

constexpr std::uint64_t kLargestImage = std::uint64_t{2} << 30;  // 2 GiB of volume, and wrappers

OpenedImages Refused(const std::string& why) {
  OpenedImages opened;
  opened.error = "not a Mac volume (" + why + ")";
  return opened;
}

}  // namespace

OpenedImages UnwrapImage(hfs::Bytes bytes) {
  const images::Detection detection = images::DetectImage(bytes);
  if (!detection.image) return Refused(detection.reason);
  const images::DetectedImage& image = *detection.image;
  OpenedImages opened;
  opened.notes = image.notes;
  const hfs::Bytes disk = bytes.subspan(image.disk_offset, image.disk_length);
  for (const images::VolumeLocation& location : image.volumes) {
    OpenedImage volume;
    volume.disk = disk;
    volume.volume = disk.subspan(location.offset, location.length);
    volume.volume_start = location.offset;
    volume.volume_offset = image.disk_offset + location.offset;
    volume.file_system = location.file_system;
    volume.form = image.form;
    if (location.partition_entry) {
      volume.form +=
          ", partition " + std::to_string(*location.partition_entry) +
          (location.partition_name.empty() ? "" : " \"" + location.partition_name + "\"");
    }
    opened.volumes.push_back(std::move(volume));
  }
  return opened;
}

OpenedImages OpenImage(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Refused(std::string("can't open: ") + std::strerror(errno));
  struct stat info;
  std::string fault;
  if (::fstat(fd, &info) != 0) {
    fault = std::string("can't open: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    fault = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > kLargestImage + (1 << 20)) {
    fault = "larger than the 2 GiB of the largest HFS volume";
  } else if (info.st_size == 0) {
    fault = "an empty file";
  }
  if (!fault.empty()) {
    ::close(fd);
    return Refused(fault);
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int map_errno = errno;
  ::close(fd);
  if (mapping == MAP_FAILED) return Refused(std::string("can't read: ") + std::strerror(map_errno));
  std::shared_ptr<const void> storage(
      mapping, [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
  OpenedImages opened = UnwrapImage({static_cast<const std::uint8_t*>(mapping), size});
  for (OpenedImage& volume : opened.volumes) volume.storage = storage;
  return opened;
}

}  // namespace files
