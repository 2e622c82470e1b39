#include "files/examined_file.h"

#include "files/sha256.h"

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

common::Result<std::string> ForkReader::Stream(const volumes::ForkPlace& place,
                                               const PieceTaker& take) {
  Sha256 sha;
  bool taken = true;
  const std::string fault =
      StreamFork(*volume_.image.reader, place, buffer_, [&](std::span<const std::uint8_t> piece) {
        sha.Add(piece);
        taken = take(piece);
        return taken;
      });
  if (!fault.empty()) return common::Error{fault};
  return taken ? sha.HexDigest() : std::string();
}

std::string ForkReader::HashRest(const volumes::FileEntry& entry, ExaminedFile& file) {
  const auto hash = [&](const volumes::ForkPlace& place, std::string& digest) -> std::string {
    if (!digest.empty()) return "";
    common::Result<std::string> made =
        Stream(place, [](std::span<const std::uint8_t>) { return true; });
    if (!made) return made.error().message;
    digest = *made;
    return "";
  };
  if (std::string fault = hash(entry.data, file.data_sha256); !fault.empty()) return fault;
  return hash(entry.resource, file.resource_sha256);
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
