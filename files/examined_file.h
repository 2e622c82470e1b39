#pragma once
#include <string>
#include <vector>

#include "common/error.h"
#include "files/fork_content.h"
#include "files/loaded_volume.h"

// A file's two forks as the volume holds them: which of their bytes were
// not read, known from the extents and the unread sectors before a byte is
// read (files::ForkHashes makes their digests), and the reader that
// copies them into the extracted files.
namespace files {

struct ExaminedFile {
  std::vector<ByteRange> data_unread;
  std::vector<ByteRange> resource_unread;
  bool damaged = false;
};

// The unread ranges of the entry's forks.
ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry);

// Reads forks of one volume through one buffer of kForkPiece bytes: what
// a file of any size costs.
class ForkReader {
 public:
  explicit ForkReader(const LoadedVolume& volume);
  ~ForkReader();
  ForkReader(const ForkReader&) = delete;
  ForkReader& operator=(const ForkReader&) = delete;
  // The fork into `fd`: see CopyFork. Forks of kSpliceFrom bytes and more
  // go through a pipe of kForkPiece bytes; smaller ones cost fewer calls
  // through the buffer.
  VolumeReader::CopyFault Copy(const volumes::ForkPlace& place, int fd);
  static constexpr std::uint64_t kSpliceFrom = 64 << 10;

 private:
  const LoadedVolume& volume_;
  std::vector<std::uint8_t> buffer_;
  int pipe_[2] = {-1, -1};
};

// "data fork bytes 512-1023; resource fork bytes 0-99"
std::string DamageText(const ExaminedFile& file);

}  // namespace files
