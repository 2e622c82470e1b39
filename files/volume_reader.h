#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/error.h"
#include "volumes/hfs/disk.h"

// Where the bytes of a volume's forks come from. From an image file they
// are read at offsets through its descriptor, never through the mapping the
// structures are read from, so that a fork of any size costs one buffer
// and a volume of any size no more memory than its catalog: a mapping's
// pages count in the program's memory once touched, a read's do not.
namespace files {

class VolumeReader {
 public:
  virtual ~VolumeReader() = default;
  // The volume's size in bytes.
  virtual std::uint64_t size() const = 0;
  // Copies the bytes at `offset` into `out`: all of them, or fewer only at
  // the volume's end; the count copied, or why the image could not be read.
  virtual common::Result<std::size_t> Read(std::uint64_t offset,
                                           std::span<std::uint8_t> out) const = 0;
  // Writes the `length` bytes at `offset`, which lie inside the volume,
  // into `fd` at its position through `buffer`: from a file on Linux
  // through `pipe` (a pipe's two ends, or -1 for none) with splice(2),
  // which moves the image's pages into the pipe by reference, so they are
  // copied once, not twice. Empty when done; else the read or write error,
  // and `write_failed` says which.
  struct CopyFault {
    std::string reason;
    bool write_failed = false;
  };
  virtual CopyFault CopyTo(int fd, std::uint64_t offset, std::uint64_t length,
                           std::span<std::uint8_t> buffer, const int (&pipe)[2]) const;
};

// The volume in memory (an image given as bytes, a disk padded to its
// map's size).
std::shared_ptr<const VolumeReader> MemoryReader(hfs::Bytes volume);

// The volume read from the open file `fd` (kept open by the reader and
// shared): its first `in_file` bytes at `file_offset` of the file, the rest
// of `volume` (bytes past the file's end, which a short image lacks) from
// memory.
std::shared_ptr<const VolumeReader> FileReader(std::shared_ptr<const int> fd,
                                               std::uint64_t file_offset, std::uint64_t in_file,
                                               hfs::Bytes volume);

}  // namespace files
