/*
 * Moves whole buffers through a descriptor with one shared loop. Each public function hands Loop a
 * small step that makes a single system call for the bytes still missing, and Loop adds up the
 * progress and records how it ended. A size of 0 makes no call at all and counts as complete.
 */
#include "common/transfer.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace common {
namespace {

// Calls `step(bytes_done)` for the rest of the buffer until it is all
// moved, a call fails, or one moves nothing.
template <typename Step>
Transfer Loop(std::size_t size, Step step) {
  Transfer transfer;
  transfer.size = size;
  while (transfer.done < size) {
    const ssize_t moved = step(transfer.done);
    // Nothing was moved, so the same piece is asked for again.
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) {
      transfer.error = errno;
      break;
    }
    // Leaves error at 0, which marks a stop; going on could repeat the call forever.
    if (moved == 0) break;
    transfer.done += static_cast<std::size_t>(moved);
  }
  return transfer;
}

}  // namespace

Transfer ReadAll(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return Loop(size, [&](std::size_t done) { return ::read(fd, bytes + done, size - done); });
}

Transfer WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return Loop(size, [&](std::size_t done) { return ::write(fd, bytes + done, size - done); });
}

Transfer ReadAllAt(int fd, std::int64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return Loop(size, [&](std::size_t done) {
    // pread does not advance the position, so the offset must: from 100 with 30 bytes done, the
    // next call reads at 130.
    return ::pread(fd, bytes + done, size - done,
                   static_cast<off_t>(offset) + static_cast<off_t>(done));
  });
}

Transfer WriteAllAt(int fd, std::int64_t offset, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return Loop(size, [&](std::size_t done) {
    return ::pwrite(fd, bytes + done, size - done,
                    static_cast<off_t>(offset) + static_cast<off_t>(done));
  });
}

}  // namespace common
