#include "files/fork_content.h"

#include <algorithm>
#include <cstring>

namespace files {
namespace {

void AddRange(std::vector<ByteRange>& ranges, std::uint64_t begin, std::uint64_t end) {
  if (begin >= end) return;
  if (!ranges.empty() && ranges.back().end == begin) {
    ranges.back().end = end;
  } else {
    ranges.push_back({begin, end});
  }
}

}  // namespace

ForkContent ReadFork(hfs::Bytes volume, const volumes::ForkPlace& place,
                     const hfs::SectorSet& unread) {
  ForkContent content;
  content.bytes.assign(static_cast<std::size_t>(place.length), '\0');
  std::uint64_t at = 0;  // fork offset
  for (const volumes::ByteExtent& extent : place.extents) {
    const std::uint64_t length = std::min(extent.length, place.length - at);
    const std::uint64_t inside =
        extent.offset >= volume.size()
            ? 0
            : std::min<std::uint64_t>(length, volume.size() - extent.offset);
    if (inside > 0) std::memcpy(content.bytes.data() + at, volume.data() + extent.offset, inside);
    // By sector: which of them the rescue could not read.
    for (std::uint64_t done = 0; !unread.empty() && done < inside;) {
      const std::uint64_t offset = extent.offset + done;
      const std::uint64_t sector_end = (offset / hfs::kSectorSize + 1) * hfs::kSectorSize;
      const std::uint64_t piece = std::min(sector_end - offset, inside - done);
      if (unread.contains(static_cast<std::uint32_t>(offset / hfs::kSectorSize))) {
        AddRange(content.unread, at + done, at + done + piece);
      }
      done += piece;
    }
    AddRange(content.unread, at + inside, at + length);
    at += length;
    if (at >= place.length) break;
  }
  AddRange(content.unread, at, place.length);
  return content;
}

std::string RangesText(const std::vector<ByteRange>& ranges, const std::string& separator) {
  std::string text;
  for (const ByteRange& range : ranges) {
    if (!text.empty()) text += separator;
    text += std::to_string(range.begin) + "-" + std::to_string(range.end - 1);
  }
  return text;
}

}  // namespace files
