#include "splitter/block_copy.h"

#include <cerrno>
#include <filesystem>

#include "common/host_path.h"

namespace splitter {
namespace {

// Failures of a copy inside the kernel that are the destination's own (a
// full disk, a file-size limit, a quota): reported as a failed write.
bool IsWriteFailure(std::int64_t error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Moves what it can of the `size` bytes inside the kernel, each request for
// all that is still to go, and leaves the count not moved in `size`. It stops
// without a failure at a request that copies nothing or that the kernel
// refuses (other file systems, files it can't copy between, no such call):
// the buffer then takes the rest, with its own checks of every transfer.
Outcome CopyInKernel(Settings& settings, std::int64_t& size) {
  if (!settings.kernel_copy) return Outcome::Done();
  const int from = settings.input.Descriptor();
  const int to = settings.output.Descriptor();
  while (size > 0) {
    const std::int64_t copied = settings.kernel_copy(from, to, static_cast<std::size_t>(size));
    if (copied > 0) {
      size -= copied;
    } else if (copied == -EINTR) {
      continue;
    } else if (IsWriteFailure(-copied)) {
      settings.output.RecordFailure(static_cast<int>(-copied));
      return Outcome::Failed(WriteErrorMessage(settings.output));
    } else if (copied == -ESPIPE) {
      // The source is not where the copy left off: the buffer would read
      // the wrong bytes.
      settings.input.RecordFailure(ESPIPE);
      return Outcome::Failed(ReadErrorMessage(settings.input));
    } else {
      break;
    }
  }
  return Outcome::Done();
}

Outcome CopyBlock(Settings& settings, std::size_t size) {
  char* block = settings.buffer.get();
  if (!settings.input.ReadExactly(block, size))
    return Outcome::Failed(ReadErrorMessage(settings.input));
  if (!settings.output.Write(block, size))
    return Outcome::Failed(WriteErrorMessage(settings.output));
  return Outcome::Done();
}

}  // namespace

Outcome CopyBlocks(Settings& settings, std::int64_t blocks, std::int64_t left) {
  const std::int64_t full = settings.buffersize;
  std::int64_t rest = blocks * full + left;
  if (Outcome outcome = CopyInKernel(settings, rest); !outcome.ok()) return outcome;
  for (std::int64_t i = rest / full; i > 0; --i) {
    if (Outcome outcome = CopyBlock(settings, static_cast<std::size_t>(full)); !outcome.ok())
      return outcome;
  }
  if (rest % full > 0) return CopyBlock(settings, static_cast<std::size_t>(rest % full));
  return Outcome::Done();
}

bool OpenInput(common::InputFile& file, const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(common::HostPath(path), ignored)) return false;
  return file.Open(path);
}

std::string ReadErrorMessage(const common::InputFile& file) {
  return "\n " + file.ErrorText() + "\n";
}

std::string WriteErrorMessage(const common::OutputFile& file) {
  return "\n " + file.ErrorText() + "\n";
}

}  // namespace splitter
