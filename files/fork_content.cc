#include "files/fork_content.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "common/transfer.h"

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

// Of `length` bytes at `offset` of a volume of `size` bytes, how many lie
// inside it.
std::uint64_t Inside(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  return offset >= size ? 0 : std::min(length, size - offset);
}

}  // namespace

std::vector<ByteRange> UnreadRanges(std::uint64_t volume_size, const volumes::ForkPlace& place,
                                    const hfs::SectorSet& unread) {
  std::vector<ByteRange> ranges;
  std::uint64_t at = 0;  // fork offset
  for (const volumes::ByteExtent& extent : place.extents) {
    if (at >= place.length) break;
    const std::uint64_t length = std::min(extent.length, place.length - at);
    const std::uint64_t inside = Inside(volume_size, extent.offset, length);
    // The runs of unread sectors the extent's bytes lie on, each cut to
    // the extent.
    const auto first = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(extent.offset / hfs::kSectorSize, UINT32_MAX));
    for (auto run = unread.RunEndingAfter(first); inside > 0 && run != unread.runs().end(); ++run) {
      const std::uint64_t begin = std::uint64_t{run->first} * hfs::kSectorSize;
      if (begin >= extent.offset + inside) break;
      const std::uint64_t from = std::max(begin, extent.offset);
      const std::uint64_t to = std::min(run->second * hfs::kSectorSize, extent.offset + inside);
      AddRange(ranges, at + (from - extent.offset), at + (to - extent.offset));
    }
    AddRange(ranges, at + inside, at + length);
    at += length;
  }
  AddRange(ranges, at, place.length);
  return ranges;
}

std::string StreamFork(const VolumeReader& volume, const volumes::ForkPlace& place,
                       std::span<std::uint8_t> buffer, const PieceTaker& take) {
  std::uint64_t at = 0;  // fork offset
  const auto zeros = [&](std::uint64_t count) {
    std::memset(buffer.data(), 0,
                static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size())));
    for (; count > 0;) {
      const std::size_t piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
      if (!take(buffer.first(piece))) return false;
      count -= piece;
    }
    return true;
  };
  for (const volumes::ByteExtent& extent : place.extents) {
    if (at >= place.length) break;
    const std::uint64_t length = std::min(extent.length, place.length - at);
    for (std::uint64_t done = 0; done < length;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
      const common::Result<std::size_t> read =
          volume.Read(extent.offset + done, buffer.first(want));
      if (!read) return read.error().message;
      if (*read == 0) break;  // past the volume's end: zeros below
      if (!take(buffer.first(*read))) return "";
      done += *read;
    }
    const std::uint64_t inside = Inside(volume.size(), extent.offset, length);
    if (!zeros(length - inside)) return "";
    at += length;
  }
  zeros(place.length - std::min(at, place.length));
  return "";
}

// Puts `count` zero bytes into `fd` at its position. At the end of a
// regular file they are its new length, written as nothing (a hole where
// the file system keeps one): a fork that declares far more than its
// extents hold costs no time and no disk. Anywhere else they are written
// from `buffer`.
namespace {

VolumeReader::CopyFault WriteZeros(int fd, std::uint64_t count, std::span<std::uint8_t> buffer) {
  if (count == 0) return {};
  struct stat info;
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= here &&
      count <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - here)) {
    const off_t end = here + static_cast<off_t>(count);
    if (::ftruncate(fd, end) == 0) {
      if (::lseek(fd, end, SEEK_SET) != end) return {std::strerror(errno), true};
      return {};
    }
    // Some mounts (FUSE, 9p, SMB) extend no file this way: the zeros are
    // written then. A full disk or a file too large is a failure either way.
    if (errno != EINVAL && errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
      return {std::strerror(errno), true};
    }
  }
  std::memset(buffer.data(), 0,
              static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size())));
  for (; count > 0;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
    const common::Transfer written = common::WriteAll(fd, buffer.data(), piece);
    if (!written.Complete()) {
      return {written.Failed() ? std::strerror(written.error) : "nothing written", true};
    }
    count -= piece;
  }
  return {};
}

}  // namespace

VolumeReader::CopyFault CopyFork(const VolumeReader& volume, const volumes::ForkPlace& place,
                                 int fd, std::span<std::uint8_t> buffer, const int (&pipe)[2]) {
  std::uint64_t at = 0;  // fork offset
  std::uint64_t zeros = 0;
  const auto write_zeros = [&]() -> VolumeReader::CopyFault {
    const std::uint64_t count = std::exchange(zeros, 0);
    return WriteZeros(fd, count, buffer);
  };
  for (const volumes::ByteExtent& extent : place.extents) {
    if (at >= place.length) break;
    const std::uint64_t length = std::min(extent.length, place.length - at);
    const std::uint64_t inside = Inside(volume.size(), extent.offset, length);
    if (inside > 0) {
      if (VolumeReader::CopyFault fault = write_zeros(); !fault.reason.empty()) return fault;
      if (VolumeReader::CopyFault fault = volume.CopyTo(fd, extent.offset, inside, buffer, pipe);
          !fault.reason.empty()) {
        return fault;
      }
    }
    zeros += length - inside;
    at += length;
  }
  zeros += place.length - std::min(at, place.length);
  return write_zeros();
}

ForkContent ReadFork(hfs::Bytes volume, const volumes::ForkPlace& place,
                     const hfs::SectorSet& unread) {
  ForkContent content;
  content.unread = UnreadRanges(volume.size(), place, unread);
  std::vector<std::uint8_t> buffer(kForkPiece);
  StreamFork(*MemoryReader(volume), place, buffer, [&](std::span<const std::uint8_t> piece) {
    content.bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  });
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
