#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "images/container.h"

// The two forms of a disk image that trakkel writes and reads and morfex
// converts between, told apart by what stands around the 1474560 disk bytes:
//
//   raw        the disk bytes alone               trakkel: BASE.RAW
//   container  Header, the disk bytes, Tail       trakkel /m: BASE.BIN
//
// Every reader and writer of these images goes by this description instead
// of testing for the container itself. (The forms trakkel-rescue writes,
// each made for its disk, are in image_forms.h.)
namespace images {

struct ImageFormat {
  std::string_view extension;            // of the image file trakkel names: ".RAW", ".BIN"
  std::span<const std::uint8_t> header;  // before the disk bytes: written, skipped unread
  std::span<const std::uint8_t> tail;    // after them: written, never read

  // The image file named from the base name `base`.
  std::string FileName(std::string_view base) const {
    return std::string(base) + std::string(extension);
  }
  // The whole image file: header, disk, tail.
  constexpr std::size_t FileSize() const {
    return header.size() + drives::kDiskBytes + tail.size();
  }
  // What a split size loses before it is cut into cylinders: the tail goes
  // into the last part, so every part is sized to leave room for it. (The
  // header's bytes are not counted: part 0 is that much larger.)
  constexpr std::size_t BytesTakenOffAPart() const { return tail.size(); }
};

inline constexpr ImageFormat kRawImage = {".RAW", {}, {}};
inline constexpr ImageFormat kContainerImage = {".BIN", Header, Tail};

}  // namespace images
