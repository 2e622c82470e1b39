#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Copying between two open files inside the kernel, so the bytes of a part
// need not pass through the program's buffer.
namespace splitter {

// Copies up to `size` bytes from the current position of descriptor `from`
// to the current position of descriptor `to`, and moves both positions on
// by the count copied, just as a read and a write of that count would.
// Returns the count, which may be short; 0 when nothing more is copied
// (`from` is at its end, or the kernel copies nothing between such files);
// or minus the error number. -ESPIPE says the source's position could not
// be put where the copy left off: nothing may go on from it.
using KernelCopy = std::function<std::int64_t(int from, int to, std::size_t size)>;

// The kernel's own copy, copy_file_range(2).
std::int64_t CopyFileRange(int from, int to, std::size_t size);

// A copy through a pipe of the program's own with splice(2): the source's
// pages go into the pipe by reference and are copied once, into the
// destination, a pipe's worth (1 MiB where the system allows) per write.
// copy_file_range on a file system without a copy of its own does the same
// through a pipe of 64 KiB inside the kernel, so on ext4 every 64 KiB is a
// write of its own with its own time stamp and journal work. Works between
// regular files on any two file systems. The pipe is made at the first
// copy and kept for the next.
class PipeCopy {
 public:
  PipeCopy() = default;
  ~PipeCopy() { Close(); }
  PipeCopy(const PipeCopy&) = delete;
  PipeCopy& operator=(const PipeCopy&) = delete;

  std::int64_t operator()(int from, int to, std::size_t size);

 private:
  int Open();
  void Close();
  // Writes the `size` bytes in the pipe to `to`; the count written or
  // minus the error number.
  std::int64_t Drain(int to, std::size_t size);

  int read_end_ = -1;
  int write_end_ = -1;
  std::size_t capacity_ = 0;
};

// The copy zelbrin uses: PipeCopy between regular files, except between
// two on one file system that may copy on its own (reflinks on Btrfs and
// XFS, a copy by the server on NFS and SMB), which is any file system not
// known to copy through its page cache like ext4, tmpfs and FAT: there
// copy_file_range.
KernelCopy DefaultKernelCopy();

}  // namespace splitter
