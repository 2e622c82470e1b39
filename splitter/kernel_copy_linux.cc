#include "splitter/kernel_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace splitter {
namespace {

constexpr std::size_t kPipeSize = std::size_t{1} << 20;

std::int64_t Error() { return -static_cast<std::int64_t>(errno); }

// File systems whose copy_file_range is the generic one, through the page
// cache: ext2/3/4, tmpfs, ramfs, FAT, exFAT.
bool CopiesThroughPageCache(int fd) {
  struct statfs fs = {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x4D44UL:      // FAT
    case 0x2011BAB0UL:  // exFAT
      return true;
    default:
      return false;
  }
}

// Whether two files go through the pipe, the kind of file system of the
// last device asked about kept: a split or join asks for every part, and
// the parts lie on one.
class PipeChoice {
 public:
  bool Fits(int from, int to) {
    struct stat source = {};
    struct stat destination = {};
    if (::fstat(from, &source) != 0 || ::fstat(to, &destination) != 0) return false;
    if (!S_ISREG(source.st_mode) || !S_ISREG(destination.st_mode)) return false;
    if (source.st_dev != destination.st_dev) return true;
    if (!known_ || device_ != destination.st_dev) {
      through_page_cache_ = CopiesThroughPageCache(to);
      device_ = destination.st_dev;
      known_ = true;
    }
    return through_page_cache_;
  }

 private:
  bool known_ = false;
  dev_t device_ = 0;
  bool through_page_cache_ = false;
};

}  // namespace

std::int64_t CopyFileRange(int from, int to, std::size_t size) {
  // No offsets given: the kernel takes and moves on both file positions.
  const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size, 0);
  return copied < 0 ? Error() : static_cast<std::int64_t>(copied);
}

int PipeCopy::Open() {
  if (read_end_ >= 0) return 0;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  read_end_ = ends[0];
  write_end_ = ends[1];
  // The size the system gives where it allows no more: 64 KiB, or less
  // for a user with many pipes open.
  ::fcntl(write_end_, F_SETPIPE_SZ, static_cast<int>(kPipeSize));
  const int size = ::fcntl(write_end_, F_GETPIPE_SZ);
  capacity_ = size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  return 0;
}

void PipeCopy::Close() {
  if (read_end_ < 0) return;
  ::close(read_end_);
  ::close(write_end_);
  read_end_ = write_end_ = -1;
}

std::int64_t PipeCopy::Drain(int to, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t out = ::splice(read_end_, nullptr, to, nullptr, size - written, SPLICE_F_MOVE);
    if (out < 0 && errno == EINTR) continue;
    if (out <= 0) return written > 0 ? static_cast<std::int64_t>(written) : out < 0 ? Error() : 0;
    written += static_cast<std::size_t>(out);
  }
  return static_cast<std::int64_t>(written);
}

std::int64_t PipeCopy::operator()(int from, int to, std::size_t size) {
  if (const int error = Open()) return -error;
  // The source is read at offsets of its own and its position set once at
  // the end, to just past what reached the destination: bytes the
  // destination did not take are read again by whatever goes on.
  const off_t start = ::lseek(from, 0, SEEK_CUR);
  // Nothing moved yet: the buffer may take over.
  if (start < 0) return -EINVAL;
  off_t next = start;
  std::int64_t result = 0;
  while (size > 0) {
    const ssize_t in =
        ::splice(from, &next, write_end_, nullptr, std::min(size, capacity_), SPLICE_F_MOVE);
    if (in < 0 && errno == EINTR) continue;
    if (in <= 0) {
      if (in < 0 && next == start) result = Error();
      break;
    }
    const std::int64_t out = Drain(to, static_cast<std::size_t>(in));
    if (out != in) {
      // What the destination left in the pipe is not wanted any more.
      Close();
      next -= in - std::max<std::int64_t>(out, 0);
      if (out < 0 && next == start) result = out;
      break;
    }
    size -= static_cast<std::size_t>(in);
  }
  if (next != start && ::lseek(from, next, SEEK_SET) != next) return -ESPIPE;
  return next != start ? static_cast<std::int64_t>(next - start) : result;
}

KernelCopy DefaultKernelCopy() {
  auto pipe = std::make_shared<PipeCopy>();
  auto choice = std::make_shared<PipeChoice>();
  return [pipe, choice](int from, int to, std::size_t size) {
    return choice->Fits(from, to) ? (*pipe)(from, to, size) : CopyFileRange(from, to, size);
  };
}

}  // namespace splitter
