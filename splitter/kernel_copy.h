#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Copying between two open files inside the kernel, so the bytes of a part
// need not pass through the program's buffer.
namespace splitter {

// Copies up to `size` bytes from the current position of descriptor `from`
// to the current position of descriptor `to`, and moves both positions on
// by the count copied, just as a read and a write of that count would.
// Returns the count, which may be short; 0 when nothing more is copied
// (`from` is at its end, or the kernel copies nothing between such files);
// or minus the error number.
using KernelCopy = std::function<std::int64_t(int from, int to, std::size_t size)>;

// The kernel's own copy, copy_file_range(2).
std::int64_t CopyFileRange(int from, int to, std::size_t size);

}  // namespace splitter
