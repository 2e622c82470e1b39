#include "files/examined_file.h"

namespace files {

ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry) {
  const std::uint64_t size = volume.image.volume.size();
  ExaminedFile file;
  file.data_unread = UnreadRanges(size, entry.data, volume.unread);
  file.resource_unread = UnreadRanges(size, entry.resource, volume.unread);
  file.damaged = !file.data_unread.empty() || !file.resource_unread.empty();
  return file;
}

ForkReader::ForkReader(const LoadedVolume& volume) : volume_(volume), buffer_(kForkPiece) {}

std::string ForkReader::Stream(const volumes::ForkPlace& place, const PieceTaker& take) {
  return StreamFork(*volume_.image.reader, place, buffer_, take);
}

std::string DamageText(const ExaminedFile& file) {
  std::string text;
  if (!file.data_unread.empty()) text = "data fork bytes " + RangesText(file.data_unread);
  if (!file.resource_unread.empty()) {
    if (!text.empty()) text += "; ";
    text += "resource fork bytes " + RangesText(file.resource_unread);
  }
  return text;
}

}  // namespace files
