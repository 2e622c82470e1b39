/*
 * Opens an image file, finds the volumes in it and gives each its mapped bytes and a reader for
 * them. OpenImage checks and maps the file, UnwrapImage places the volumes inside those bytes, and
 * OpenImage then ties them to the file with the mapping's owner, the descriptor and a file reader.
 * PadDisk may swap the mapping for a larger one, so it renews storage, disk, volume and reader
 * together. ScanDisk goes through a reader of the whole disk instead of the mapping.
 */
#include "files/image_open.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace files {
namespace {

// The readers of `image`'s volume and disk: through its file when it has
// one, for the bytes the file holds.
std::shared_ptr<const VolumeReader> ReaderOf(const OpenedImage& image, std::uint64_t start,
                                             hfs::Bytes bytes) {
  if (!image.fd) return MemoryReader(bytes);
  const std::uint64_t disk_at = image.volume_offset - image.volume_start;
  // A start past the bytes the file holds gives 0; the unsigned subtraction would wrap to a huge
  // count.
  const std::uint64_t in_file = image.disk_in_file > start ? image.disk_in_file - start : 0;
  return FileReader(image.fd, disk_at + start, in_file, bytes);
}

constexpr unsigned kScanThreads = 8;

OpenedImages Refused(const std::string& why) {
  OpenedImages opened;
  opened.error = "not a Mac volume (" + why + ")";
  return opened;
}

}  // namespace

std::uint64_t SizeClaimed(hfs::Bytes volume) {
  constexpr std::uint64_t kLargestVolume = std::uint64_t{2} << 30;
  constexpr std::size_t kMdb = 1024;
  // The last field read is two bytes at 28, so 30 bytes of the block must be there.
  if (volume.size() < kMdb + 30) return kLargestVolume;
  const std::uint64_t blocks = hfs::Be16(volume, kMdb + 18);
  const std::uint64_t block_size = hfs::Be32(volume, kMdb + 20);
  const std::uint64_t first_sector = hfs::Be16(volume, kMdb + 28);
  // 1590 blocks of 512 bytes from sector 0 give 814080 + 1024 = 815104.
  return std::min(kLargestVolume, first_sector * 512 + blocks * block_size + 1024);
}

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
    // PadDisk leaves this count as it is when the disk grows, so later readers still know how much
    // of the disk the file really holds.
    volume.disk_in_file = disk.size();
    volume.reader = MemoryReader(volume.volume);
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
  } else if (static_cast<std::uint64_t>(info.st_size) > kLargestImage) {
    fault = "larger than the 2 GiB of the largest HFS volume";
  } else if (info.st_size == 0) {
    // Refused here because mmap fails for a length of zero.
    fault = "an empty file";
  }
  if (!fault.empty()) {
    ::close(fd);
    return Refused(fault);
  }
  // From here the descriptor is closed with its last owner, so the returns below need no close.
  const std::shared_ptr<const int> file(new int(fd), [](const int* held) {
    ::close(*held);
    delete held;
  });
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapping == MAP_FAILED) return Refused(std::string("can't read: ") + std::strerror(errno));
  std::shared_ptr<const void> storage(
      mapping, [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
  OpenedImages opened = UnwrapImage({static_cast<const std::uint8_t*>(mapping), size});
  // The volumes share one mapping and one descriptor, which live as long as any of them; the
  // memory reader from UnwrapImage is replaced by one on the file.
  for (OpenedImage& volume : opened.volumes) {
    volume.storage = storage;
    volume.fd = file;
    volume.file_size = size;
    volume.reader = ReaderOf(volume, volume.volume_start, volume.volume);
  }
  return opened;
}

namespace {

// The file again, over the start of zero pages that cover the whole disk
// (`size` bytes from the file's start): the mapping, or null where the
// system maps no file over anonymous pages (Windows).
std::shared_ptr<const void> FileOverZeros(int fd, std::size_t file_size, std::size_t size) {
  void* zeros =
      ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (zeros == MAP_FAILED) return nullptr;
  // MAP_FIXED replaces the first pages of the range in place, so one munmap of the whole range
  // frees both parts. The system fills the file's last page with zeros: with pages of 4096, a file
  // of 600000 bytes is followed by zeros up to 602112, where the anonymous pages go on.
  if (::mmap(zeros, file_size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
    ::munmap(zeros, size);
    return nullptr;
  }
  return std::shared_ptr<const void>(
      zeros, [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
}

}  // namespace

void PadDisk(OpenedImage& image, std::uint64_t disk_size) {
  if (image.disk.size() >= disk_size) return;
  // A volume that reached the end of the image reaches the disk's, as far
  // as it says it does (read before its bytes move).
  const bool to_end = image.volume_start + image.volume.size() == image.disk.size();
  // A volume of 600000 bytes at the start of a disk padded to 1474560 that claims 815104 becomes
  // 815104 long; one that ended before the disk did keeps its length.
  const std::uint64_t length =
      to_end ? std::min(disk_size - image.volume_start, SizeClaimed(image.volume))
             : image.volume.size();
  const std::uint64_t disk_at = image.volume_offset - image.volume_start;
  const std::uint8_t* base = nullptr;
  // Where the file goes on after the disk, as with the tags of a DiskCopy image, mapping it again
  // would show those bytes in place of zeros.
  if (image.fd && disk_at + image.disk.size() == image.file_size) {
    if (std::shared_ptr<const void> mapped =
            FileOverZeros(*image.fd, static_cast<std::size_t>(image.file_size),
                          static_cast<std::size_t>(disk_at + disk_size))) {
      // The file is mapped from its first byte and disk_at added here, since mmap takes only
      // offsets of whole pages and a disk may start at 84.
      base = static_cast<const std::uint8_t*>(mapped.get()) + disk_at;
      image.storage = std::move(mapped);
    }
  }
  // Else a copy with zeros behind it, for a disk that isn't too large.
  if (base == nullptr && disk_size <= kLargestPaddedCopy) {
    auto padded = std::make_shared<std::vector<std::uint8_t>>(disk_size, 0);
    std::memcpy(padded->data(), image.disk.data(), image.disk.size());
    base = padded->data();
    // Storage is replaced only after the copy: it may be the last owner of the bytes copied from.
    image.storage = std::move(padded);
  }
  // Nothing in the image has changed at this point, so its old views still hold.
  if (base == nullptr) return;
  image.disk = {base, static_cast<std::size_t>(disk_size)};
  image.volume = image.disk.subspan(image.volume_start, static_cast<std::size_t>(length));
  image.reader = ReaderOf(image, image.volume_start, image.volume);
}

std::string ScanDisk(const OpenedImage& image,
                     const std::function<void(hfs::Bytes piece, std::uint64_t at)>& look) {
  const std::shared_ptr<const VolumeReader> disk = ReaderOf(image, 0, image.disk);
  const std::uint64_t pieces = (disk->size() + kScanPiece - 1) / kScanPiece;
  std::atomic<std::uint64_t> next{0};
  std::mutex fault_mutex;
  std::string fault;
  const auto work = [&] {
    std::vector<std::uint8_t> buffer(kScanPiece);
    // Each thread takes the next number from the shared counter, so no piece is read twice, but
    // pieces may reach look out of order.
    for (std::uint64_t piece = next++; piece < pieces; piece = next++) {
      const std::uint64_t at = piece * kScanPiece;
      const common::Result<std::size_t> read = disk->Read(at, buffer);
      if (!read) {
        const std::lock_guard<std::mutex> lock(fault_mutex);
        fault = read.error().message;
        // Moves the counter to the end, so the other threads stop after the piece they have.
        next = pieces;
        return;
      }
      look({buffer.data(), *read}, at);
    }
  };
  // Reading the page cache is a copy: a few threads copy faster than one.
  const auto helpers = static_cast<std::uint64_t>(
      std::clamp(std::thread::hardware_concurrency(), 1u, kScanThreads) - 1);
  std::vector<std::thread> threads;
  // The calling thread works too, so there are at most seven helpers, and one for each eight
  // pieces: a disk of 5 pieces is read without any, one of 16 with up to two.
  for (std::uint64_t i = 0; i < std::min(helpers, pieces / 8); ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return fault;
}

}  // namespace files
