#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "volumes/file_tree.h"
#include "volumes/hfs/disk.h"

// A fork's bytes read from the volume by its byte extents, and the ranges
// of them that were not read: on unread sectors (their bytes are the
// image's, the rescue's marker), past the image's end or with no known
// place (zero bytes).
namespace files {

struct ByteRange {
  std::uint64_t begin = 0;  // fork offsets, `end` excluded
  std::uint64_t end = 0;
};

struct ForkContent {
  std::string bytes;
  std::vector<ByteRange> unread;
};

ForkContent ReadFork(hfs::Bytes volume, const volumes::ForkPlace& place,
                     const hfs::SectorSet& unread);

// "512-1023, 4096-4607": the ranges with their last byte included.
std::string RangesText(const std::vector<ByteRange>& ranges, const std::string& separator = ", ");

}  // namespace files
