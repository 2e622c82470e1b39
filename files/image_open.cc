#include "files/image_open.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/big_endian.h"
#include "images/diskcopy.h"
#include "images/macbinary.h"

namespace files {
namespace {

constexpr std::uint64_t kLargestImage = std::uint64_t{2} << 30;  // 2 GiB of volume, and wrappers
constexpr std::size_t kVolumeSignatureOffset = 1024;

const std::uint8_t* At(hfs::Bytes bytes, std::size_t offset) { return bytes.data() + offset; }

std::string Hex16(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

bool LooksLikeMacBinary(hfs::Bytes bytes) {
  if (bytes.size() < images::kMacBinaryHeaderSize) return false;
  const auto* header = At(bytes, 0);
  if (header[0] != 0 || header[74] != 0 || header[1] < 1 || header[1] > 63) return false;
  return images::Crc16Xmodem({header, 124}) == common::BigEndian16(header + 124);
}

bool LooksLikeDiskCopy(hfs::Bytes bytes) {
  if (bytes.size() < images::kDiskCopyHeaderSize) return false;
  const auto* header = At(bytes, 0);
  if (header[0] > 63 || header[82] != 0x01 || header[83] != 0x00) return false;
  const std::uint32_t data = common::BigEndian32(header + 64);
  const std::uint32_t tags = common::BigEndian32(header + 68);
  return data > 0 && data % 512 == 0 && (tags == 0 || tags == data / 512 * 12);
}

// What lies at byte 1024, for a volume or for a refusal.
std::string RawVolume(hfs::Bytes bytes, std::uint64_t offset, std::string form,
                      OpenedImage& opened) {
  opened.volume_offset = offset;
  opened.form = std::move(form);
  if (bytes.size() >= 2 && bytes[0] == 'E' && bytes[1] == 'R') {
    opened.unread_kind = true;
    return "an Apple partition map, which this version does not read";
  }
  if (bytes.size() < kVolumeSignatureOffset + 512) {
    return std::to_string(bytes.size()) + " bytes, too few for a volume";
  }
  const std::uint16_t signature = common::BigEndian16(At(bytes, kVolumeSignatureOffset));
  if (signature == 0x4244) {
    opened.volume = bytes;
    return "";
  }
  if (signature == 0xD2D7 || signature == 0x482B || signature == 0x4858) {
    opened.unread_kind = true;
    return signature == 0xD2D7 ? "an MFS volume, which this version does not read yet"
                               : "an HFS Plus volume, which this version does not read";
  }
  return "found " + Hex16(signature) + " at byte 1024, where an HFS volume has 0x4244";
}

}  // namespace

OpenedImage UnwrapImage(hfs::Bytes bytes) {
  OpenedImage opened;
  std::uint64_t offset = 0;
  std::string form;
  if (LooksLikeMacBinary(bytes)) {
    const std::uint32_t data = common::BigEndian32(At(bytes, 83));
    if (images::kMacBinaryHeaderSize + std::uint64_t{data} > bytes.size()) {
      opened.error = "a MacBinary II file whose data fork of " + std::to_string(data) +
                     " bytes runs past its end (truncated)";
      return opened;
    }
    bytes = bytes.subspan(images::kMacBinaryHeaderSize, data);
    offset += images::kMacBinaryHeaderSize;
    form = "MacBinary II, ";
  }
  if (LooksLikeDiskCopy(bytes)) {
    const std::uint32_t data = common::BigEndian32(At(bytes, 64));
    const std::uint32_t tags = common::BigEndian32(At(bytes, 68));
    const std::uint64_t whole = images::kDiskCopyHeaderSize + std::uint64_t{data} + tags;
    if (whole > bytes.size()) {
      opened.error = "a DiskCopy 4.2 image of " + std::to_string(whole) + " bytes cut to " +
                     std::to_string(bytes.size()) + " (truncated)";
      return opened;
    }
    opened.error = RawVolume(bytes.subspan(images::kDiskCopyHeaderSize, data),
                             offset + images::kDiskCopyHeaderSize, form + "DiskCopy 4.2", opened);
    return opened;
  }
  opened.error = RawVolume(bytes, offset, form.empty() ? "raw" : form + "raw", opened);
  return opened;
}

OpenedImage OpenImage(const std::string& path) {
  OpenedImage opened;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    opened.error = std::string("can't open: ") + std::strerror(errno);
    return opened;
  }
  struct stat info;
  std::string fault;
  if (::fstat(fd, &info) != 0) {
    fault = std::string("can't open: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    fault = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > kLargestImage + (1 << 20)) {
    fault = "larger than the 2 GiB of the largest HFS volume";
  }
  if (!fault.empty() || info.st_size == 0) {
    ::close(fd);
    opened.error = fault.empty() ? "an empty file" : fault;
    return opened;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int map_errno = errno;
  ::close(fd);
  if (mapping == MAP_FAILED) {
    opened.error = std::string("can't read: ") + std::strerror(map_errno);
    return opened;
  }
  std::shared_ptr<const void> storage(
      mapping, [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
  opened = UnwrapImage({static_cast<const std::uint8_t*>(mapping), size});
  opened.storage = std::move(storage);
  return opened;
}

}  // namespace files
