#include "converter/convert.h"

#include "common/container.h"
#include "converter/texts.h"

namespace converter {
namespace {

static_assert(common::kRawImageSize % kBufferSize == 0, "the disk is a whole number of blocks");
constexpr std::size_t kBlocksPerDisk = common::kRawImageSize / kBufferSize;  // 45

// Messages start with a line feed like every other text of the program.
std::string AsMessage(const std::string& text) { return "\n" + text + "\n"; }

Failure Write(Run& run, const void* data, std::size_t size) {
  if (run.out.Write(data, size)) return std::nullopt;
  return AsMessage(run.out.ErrorText());
}

Failure ReadExactly(Run& run, void* data, std::size_t size) {
  if (run.in.ReadExactly(data, size)) return std::nullopt;
  return AsMessage(run.in.ErrorText());
}

}  // namespace

Failure SuperRW(Run& run) {
  for (std::size_t block = 0; block < kBlocksPerDisk; ++block) {
    if (Failure failure = ReadExactly(run, run.buffer.data(), kBufferSize)) return failure;
    if (Failure failure = Write(run, run.buffer.data(), kBufferSize)) return failure;
  }
  return std::nullopt;
}

Failure DoRaw(Run& run) {
  if (run.filesize != static_cast<std::int64_t>(common::kContainerSize)) {
    return std::string(kNotAContainer);
  }
  static_assert(common::kHeaderSize <= kBufferSize);
  if (Failure failure = ReadExactly(run, run.buffer.data(), common::kHeaderSize)) return failure;
  return SuperRW(run);
}

Failure DoBin(Run& run) {
  if (run.filesize != static_cast<std::int64_t>(common::kRawImageSize)) {
    return std::string(kNotRaw);
  }
  if (Failure failure = Write(run, common::Header.data(), common::Header.size())) return failure;
  if (Failure failure = SuperRW(run)) return failure;
  return Write(run, common::Tail.data(), common::Tail.size());
}

}  // namespace converter
