#include "files/examined_file.h"

#include "files/sha256.h"

namespace files {
namespace {

std::string Digest(const std::string& bytes) {
  return Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace

ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry) {
  const hfs::Bytes bytes = volume.image.volume;
  ExaminedFile file;
  file.data = ReadFork(bytes, entry.data, volume.unread);
  file.resource = ReadFork(bytes, entry.resource, volume.unread);
  file.data_sha256 = Digest(file.data.bytes);
  file.resource_sha256 = Digest(file.resource.bytes);
  file.damaged = !file.data.unread.empty() || !file.resource.unread.empty();
  return file;
}

std::string DamageText(const ExaminedFile& file) {
  std::string text;
  if (!file.data.unread.empty()) text = "data fork bytes " + RangesText(file.data.unread);
  if (!file.resource.unread.empty()) {
    if (!text.empty()) text += "; ";
    text += "resource fork bytes " + RangesText(file.resource.unread);
  }
  return text;
}

}  // namespace files
