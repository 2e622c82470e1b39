/*
 * Builds the whole image file in memory by framing the disk bytes. The raw form is a plain copy.
 * The other two share one path that appends a DiskCopy header and then the disk, and the MacBinary
 * form also puts its own header in front and zero bytes behind.
 */
#include "images/image_forms.h"

#include <algorithm>

#include "images/container.h"
#include "images/diskcopy.h"
#include "images/mac_date.h"
#include "images/macbinary.h"

namespace images {
namespace {

constexpr std::string_view kImageSuffix = ".image";
constexpr std::size_t kDiskCopyFileSize = kDiskCopyHeaderSize + drives::kDiskBytes;

void Append(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

std::array<std::uint8_t, kMacBinaryHeaderSize> DiskCopyMacBinaryHeader(const DiskFacts& facts) {
  MacBinaryFile file;
  file.name = MacBinaryImageName(facts.name);
  file.type = {'d', 'I', 'm', 'g'};
  file.creator = {'d', 'C', 'p', 'y'};
  file.data_length = static_cast<std::uint32_t>(kDiskCopyFileSize);
  // The clock is read at most once, so a disk with neither date gets the same value for both.
  const std::uint32_t now = facts.created && facts.modified ? 0 : MacDateNow();
  file.created = facts.created.value_or(now);
  file.modified = facts.modified.value_or(now);
  // The name is made valid above, so a header is always there.
  return *MacBinaryHeader(file);
}

}  // namespace

std::string MacBinaryImageName(std::string_view disk_name) {
  // 31 - 6 for the suffix leaves 25 bytes of the disk's name.
  std::string name(disk_name.substr(0, kMacBinaryNameMax - kImageSuffix.size()));
  std::replace(name.begin(), name.end(), ':', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty()) name = "Untitled";
  return name + std::string(kImageSuffix);
}

std::optional<std::vector<std::uint8_t>> ImageFileBytes(ImageForm form,
                                                        std::span<const std::uint8_t> disk,
                                                        const DiskFacts& facts) {
  if (disk.size() != drives::kDiskBytes) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (form == ImageForm::kRaw) {
    bytes.assign(disk.begin(), disk.end());
    return bytes;
  }
  // The second header size is room for the padding, which is under 128 bytes, so the appends never
  // reallocate.
  bytes.reserve(kMacBinaryHeaderSize + kDiskCopyFileSize + kMacBinaryHeaderSize);
  if (form == ImageForm::kMacBinary) Append(bytes, DiskCopyMacBinaryHeader(facts));
  Append(bytes, DiskCopyHeader(facts.name, DiskCopyChecksum(disk)));
  Append(bytes, disk);
  // 1474644 is 84 bytes past a multiple of 128, so 44 zero bytes follow.
  if (form == ImageForm::kMacBinary)
    bytes.resize(bytes.size() + MacBinaryPadding(kDiskCopyFileSize), 0);
  return bytes;
}

}  // namespace images
