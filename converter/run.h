#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_io.h"
#include "common/outcome.h"

// The state of one conversion, filled by the driver and handed to the
// conversion steps.
namespace converter {

inline constexpr std::size_t kBufferSize = 32768;  // the disk is 45 such blocks

struct Run {
  common::InputFile in;    // the source, open for reading
  common::OutputFile out;  // the destination, open for writing
  // The source's length, taken once after both files are open. Kept in 64
  // bits so that a huge file can never pass for an image by wrapping around;
  // -1 when it could not be measured.
  std::int64_t filesize = 0;
  std::array<std::uint8_t, kBufferSize> buffer{};  // every data byte passes here
};

// How a step ended: done, or the message that ends the run, ready to print.
using common::Outcome;

}  // namespace converter
