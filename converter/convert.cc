#include "converter/convert.h"

#include "common/container.h"
#include "converter/texts.h"

namespace converter {
namespace {

static_assert(common::kRawImageSize % kBufferSize == 0, "the disk is a whole number of blocks");
constexpr std::size_t kBlocksPerDisk = common::kRawImageSize / kBufferSize;  // 45

// Messages start with a line feed like every other text of the program.
std::string AsMessage(const std::string& text) { return "\n" + text + "\n"; }

Outcome Write(Run& run, const void* data, std::size_t size) {
  if (run.out.Write(data, size)) return Outcome::Done();
  return Outcome::Failed(AsMessage(run.out.ErrorText()));
}

Outcome ReadExactly(Run& run, void* data, std::size_t size) {
  if (run.in.ReadExactly(data, size)) return Outcome::Done();
  return Outcome::Failed(AsMessage(run.in.ErrorText()));
}

}  // namespace

Outcome SuperRW(Run& run) {
  for (std::size_t block = 0; block < kBlocksPerDisk; ++block) {
    if (Outcome read = ReadExactly(run, run.buffer.data(), kBufferSize); !read.ok()) return read;
    if (Outcome written = Write(run, run.buffer.data(), kBufferSize); !written.ok()) return written;
  }
  return Outcome::Done();
}

Outcome DoRaw(Run& run) {
  if (run.filesize != static_cast<std::int64_t>(common::kContainerSize)) {
    return Outcome::Failed(std::string(kNotAContainer));
  }
  static_assert(common::kHeaderSize <= kBufferSize);
  if (Outcome read = ReadExactly(run, run.buffer.data(), common::kHeaderSize); !read.ok()) {
    return read;
  }
  return SuperRW(run);
}

Outcome DoBin(Run& run) {
  if (run.filesize != static_cast<std::int64_t>(common::kRawImageSize)) {
    return Outcome::Failed(std::string(kNotRaw));
  }
  if (Outcome written = Write(run, common::Header.data(), common::Header.size()); !written.ok()) {
    return written;
  }
  if (Outcome copied = SuperRW(run); !copied.ok()) return copied;
  return Write(run, common::Tail.data(), common::Tail.size());
}

}  // namespace converter
