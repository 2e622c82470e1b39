#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_identity.h"

// The info file of a split set: a short text whose third whitespace-separated
// word is the part count N in decimal. The two writers use different words
// before it, and a reader skips them whatever they are:
//
//   imager    "Number_of_disks = N\n"   (one line feed, no carriage return)
//   splitter  "NUMBEROFDISKS = N "      (one trailing blank, no line end)
//
// The info file is written, closed, and only then is part 0 created.
namespace common {

std::string ImagerInfoText(int parts);
std::string SplitterInfoText(int parts);

struct InfoCount {
  enum class Status {
    kOk,
    kCantOpen,    // the file can't be opened
    kNotAFile,    // a FIFO, a device, a directory: no info file to read
    kNoCount,     // no third word that starts with a number
    kOutOfRange,  // a count below 0 or above kMaxParts
    kReadError,   // the file can't be read to its end
  };
  Status status = Status::kNoCount;
  std::int64_t count = 0;  // meaningful for kOk only
  FileIdentity identity;   // what was read, when it could be opened
};

// The count in an info file's text, by the rule above.
InfoCount ParseInfoCount(std::string_view text);
// An info file is a line of a few words. Only its first kInfoFileReadLimit
// bytes are read, so a huge file, or a link to a device that never ends,
// can't take all memory; a number that runs into the limit is not whole and
// is no count.
inline constexpr std::size_t kInfoFileReadLimit = 64 * 1024;

// Opens and reads the info file at `path`.
InfoCount ReadInfoCount(const std::string& path);

}  // namespace common
