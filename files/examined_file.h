#pragma once
#include <string>
#include <vector>

#include "common/error.h"
#include "files/fork_content.h"
#include "files/loaded_volume.h"

// A file's two forks as the volume holds them: which of their bytes were
// not read (known from the extents and the unread sectors before a byte is
// read) and their SHA-256 digests, made as the forks are read a piece at a
// time.
namespace files {

struct ExaminedFile {
  std::vector<ByteRange> data_unread;
  std::vector<ByteRange> resource_unread;
  std::string data_sha256;  // empty until the fork has been read
  std::string resource_sha256;
  bool damaged = false;
};

// The unread ranges of the entry's forks; no digests yet.
ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry);

// Reads forks of one volume through one buffer of kForkPiece bytes, each
// fork's digest made as it passes: what a file of any size costs.
class ForkReader {
 public:
  explicit ForkReader(const LoadedVolume& volume);
  // The fork's bytes to `take`, piece by piece; its SHA-256 when every
  // piece was taken ("" when `take` stopped), or why the image could not be
  // read.
  common::Result<std::string> Stream(const volumes::ForkPlace& place, const PieceTaker& take);
  // The digests `file` lacks, made by reading those forks.
  std::string HashRest(const volumes::FileEntry& entry, ExaminedFile& file);

 private:
  const LoadedVolume& volume_;
  std::vector<std::uint8_t> buffer_;
};

// "data fork bytes 512-1023; resource fork bytes 0-99"
std::string DamageText(const ExaminedFile& file);

}  // namespace files
