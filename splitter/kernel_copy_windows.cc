// Windows has no copy between two open descriptors: every copy answers 0
// ("the kernel copies nothing between such files"), and zelbrin moves the
// bytes through its own buffer, as its block copy always could.
#include "splitter/kernel_copy.h"

namespace splitter {

std::int64_t CopyFileRange(int, int, std::size_t) { return 0; }

int PipeCopy::Open() { return 0; }

void PipeCopy::Close() {}

std::int64_t PipeCopy::Drain(int, std::size_t) { return 0; }

std::int64_t PipeCopy::operator()(int, int, std::size_t) { return 0; }

KernelCopy DefaultKernelCopy() {
  return [](int, int, std::size_t) -> std::int64_t { return 0; };
}

}  // namespace splitter
