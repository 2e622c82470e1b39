/*
 * Turns a volume name into a file stem, makes numbered candidates from the stem, and offers them
 * to a caller's claim until one is free. Nothing here touches the disk: the claim both tests and
 * takes a name in one step, so there is no gap between looking and making.
 */
#include "images/image_name.h"

#include <cerrno>
#include <cstdio>

#include "common/folder_join.h"
#include "images/host_file_names.h"

namespace images {
namespace {

constexpr std::size_t kStemMax = 200;
// More candidates than any directory holds: past them the claim gives up
// rather than loop for ever.
constexpr int kCandidatesMax = 1000000;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the control character (C0, DEL, or C1 in UTF-8) that
// starts `text`, 0 when none does.
std::size_t ControlLength(std::string_view text) {
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x20 || first == 0x7F) return 1;
  // C1 characters are C2 80 to C2 9F in UTF-8; C2 A0 and above are printable and stay.
  if (first == 0xC2 && text.size() > 1) {
    const auto second = static_cast<unsigned char>(text[1]);
    if (second >= 0x80 && second <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

ImageStem ImageStemForVolume(std::string_view volume_name) {
  if (volume_name.size() > kStemMax) {
    // Step back while the first byte dropped is inside a character: with 199 ASCII bytes and then
    // two-byte characters, the cut moves from 200 to 199.
    std::size_t cut = kStemMax;
    while (cut > 0 && IsContinuationByte(volume_name[cut])) --cut;
    volume_name = volume_name.substr(0, cut);
  }
  std::string stem;
  while (!volume_name.empty()) {
    const std::size_t control = ControlLength(volume_name);
    const char c = volume_name[0];
    // The stem is empty only at the first character, so ".." becomes "_." here.
    const bool bad =
        control > 0 || c == '/' || HostRefuses(c) || (stem.empty() && (c == '.' || c == '-'));
    stem += bad ? '_' : c;
    volume_name.remove_prefix(control > 0 ? control : 1);
  }
  if (stem.empty()) return {"DISK", true};
  return {HostHeld(stem), false};
}

std::string ImageFileName(const ImageStem& stem, std::string_view extension, int n) {
  std::string name = stem.text;
  if (stem.numbered) {
    char number[16];
    // Three digits at least: 42 gives 042, and 1000 stays whole.
    std::snprintf(number, sizeof number, "%03d", n);
    name += number;
  } else if (n > 1) {
    name += "-" + std::to_string(n);
  }
  return name + std::string(extension);
}

ClaimedName ClaimFirstFree(const std::string& dir, const ImageStem& stem,
                           std::string_view extension,
                           const std::function<int(const std::string& path)>& claim) {
  const std::string prefix = common::JoinFolder(dir, "");
  ClaimedName claimed;
  for (int n = 1; n <= kCandidatesMax; ++n) {
    claimed.path = prefix + ImageFileName(stem, extension, n);
    claimed.error = claim(claimed.path);
    if (claimed.error != EEXIST) return claimed;
  }
  // Every candidate was taken: the error is still EEXIST and the path the last one tried.
  return claimed;
}

}  // namespace images
