#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/volume_reader.h"
#include "volumes/file_tree.h"
#include "volumes/hfs/disk.h"

// A fork's bytes read from the volume by its byte extents, a piece at a
// time, and the ranges of them that were not read: on unread sectors
// (their bytes are the image's, the rescue's marker), past the image's end
// or with no known place (zero bytes).
namespace files {

struct ByteRange {
  std::uint64_t begin = 0;  // fork offsets, `end` excluded
  std::uint64_t end = 0;
};

// The most a fork is read in one piece: what extraction holds of it.
inline constexpr std::size_t kForkPiece = std::size_t{1} << 20;

// The fork's unread ranges, from its place and the unread sectors alone.
std::vector<ByteRange> UnreadRanges(std::uint64_t volume_size, const volumes::ForkPlace& place,
                                    const hfs::SectorSet& unread);

// Hands the fork's bytes to `take` in order, in pieces of at most
// `buffer.size()` bytes read into `buffer` (zeros where a byte has no
// place in the volume); stops when `take` returns false. Why the image
// could not be read, or "".
using PieceTaker = std::function<bool(std::span<const std::uint8_t>)>;
std::string StreamFork(const VolumeReader& volume, const volumes::ForkPlace& place,
                       std::span<std::uint8_t> buffer, const PieceTaker& take);

// Writes the fork into `fd` at its position (zeros where a byte has no
// place in the volume): see VolumeReader::CopyTo.
VolumeReader::CopyFault CopyFork(const VolumeReader& volume, const volumes::ForkPlace& place,
                                 int fd, std::span<std::uint8_t> buffer, const int (&pipe)[2]);

// The whole fork in memory, with its unread ranges: for small forks and
// tests.
struct ForkContent {
  std::string bytes;
  std::vector<ByteRange> unread;
};
ForkContent ReadFork(hfs::Bytes volume, const volumes::ForkPlace& place,
                     const hfs::SectorSet& unread);

// "512-1023, 4096-4607": the ranges with their last byte included.
std::string RangesText(const std::vector<ByteRange>& ranges, const std::string& separator = ", ");

}  // namespace files
