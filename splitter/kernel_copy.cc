#include "splitter/kernel_copy.h"

#include <unistd.h>

#include <cerrno>

namespace splitter {

std::int64_t CopyFileRange(int from, int to, std::size_t size) {
  // No offsets given: the kernel takes and moves on both file positions.
  const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size, 0);
  return copied < 0 ? -static_cast<std::int64_t>(errno) : static_cast<std::int64_t>(copied);
}

}  // namespace splitter
