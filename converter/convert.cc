/*
 * Turns one image form into the other by swapping the bytes around an unchanged disk. DoRaw and
 * DoBin only choose the two formats and the refusal text; Reframe does the work, in file order,
 * through the one buffer in Run. Each step returns an Outcome, and the first that is not ok ends
 * the conversion, leaving what was already written in the destination.
 */
#include "converter/convert.h"

#include "converter/mode.h"
#include "converter/texts.h"
#include "images/container.h"
#include "images/image_format.h"

namespace converter {
namespace {

// 1474560 / 32768 is exactly 45; with a remainder, the loop in SuperRW would leave the end of the
// disk uncopied.
static_assert(drives::kDiskBytes % kBufferSize == 0, "the disk is a whole number of blocks");
constexpr std::size_t kBlocksPerDisk = drives::kDiskBytes / kBufferSize;  // 45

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

// Other modes, kNoMode among them, pass as Done, so the caller has to reject an unknown mode
// itself.
Outcome SizeRefusal(std::int16_t mode, std::int64_t filesize) {
  if (mode == kContainerToRaw &&
      filesize != static_cast<std::int64_t>(images::kContainerImage.FileSize())) {
    return Outcome::Failed(std::string(kNotAContainer));
  }
  if (mode == kRawToContainer &&
      filesize != static_cast<std::int64_t>(images::kRawImage.FileSize())) {
    return Outcome::Failed(std::string(kNotRaw));
  }
  return Outcome::Done();
}

Outcome SuperRW(Run& run) {
  for (std::size_t block = 0; block < kBlocksPerDisk; ++block) {
    if (Outcome read = ReadExactly(run, run.buffer.data(), kBufferSize); !read.ok()) return read;
    if (Outcome written = Write(run, run.buffer.data(), kBufferSize); !written.ok()) return written;
  }
  return Outcome::Done();
}

Outcome Reframe(Run& run, const images::ImageFormat& from, const images::ImageFormat& to,
                std::string_view not_that_form) {
  if (run.filesize != static_cast<std::int64_t>(from.FileSize())) {
    return Outcome::Failed(std::string(not_that_form));
  }
  static_assert(images::kContainerImage.header.size() <= kBufferSize);
  // The read moves the source to its first disk byte, which SuperRW relies on. A raw source has no
  // header, so nothing is skipped.
  if (Outcome read = ReadExactly(run, run.buffer.data(), from.header.size()); !read.ok()) {
    return read;
  }
  if (Outcome written = Write(run, to.header.data(), to.header.size()); !written.ok()) {
    return written;
  }
  if (Outcome copied = SuperRW(run); !copied.ok()) return copied;
  return Write(run, to.tail.data(), to.tail.size());
}

Outcome DoRaw(Run& run) {
  return Reframe(run, images::kContainerImage, images::kRawImage, kNotAContainer);
}

Outcome DoBin(Run& run) {
  return Reframe(run, images::kRawImage, images::kContainerImage, kNotRaw);
}

}  // namespace converter
