/*
 * Writes the two forms of the info text and reads the part count back from either. ReadInfoCount
 * opens the file, reads a bounded start of it and passes that to ParseInfoCount, which skips two
 * words and takes the number that follows. Failures come back as a status, not as an exception.
 */
#include "common/info_file.h"

#include "common/file_io.h"
#include "common/split_names.h"

namespace common {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void SkipSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
}

// Skips one word; false when the text ends before it.
bool SkipWord(std::string_view text, std::size_t& at) {
  SkipSpace(text, at);
  if (at == text.size()) return false;
  while (at < text.size() && !IsSpace(text[at])) ++at;
  return true;
}

}  // namespace

std::string ImagerInfoText(int parts) {
  return "Number_of_disks = " + std::to_string(parts) + "\n";
}

std::string SplitterInfoText(int parts) { return "NUMBEROFDISKS = " + std::to_string(parts) + " "; }

InfoCount ParseInfoCount(std::string_view text) {
  std::size_t at = 0;
  if (!SkipWord(text, at) || !SkipWord(text, at)) return {};
  SkipSpace(text, at);
  bool negative = false;
  // The sign is stepped over either way; a sign with no digit after it is no count.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size() || text[at] < '0' || text[at] > '9') return {};
  std::int64_t count = 0;
  bool too_large = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    count = count * 10 + (text[at] - '0');
    // Pinning the count one above the limit keeps further digits from overflowing it, while the
    // loop still runs to the number's end.
    if (count > kMaxParts) {
      too_large = true;
      count = kMaxParts + 1;
    }
  }
  // "-0" ends up as 0 and is accepted.
  if (negative) count = -count;
  if (too_large || count < 0) return {InfoCount::Status::kOutOfRange, count, {}};
  return {InfoCount::Status::kOk, count, {}};
}

InfoCount ReadInfoCount(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) {
    return {file.NotARegularFile() ? InfoCount::Status::kNotAFile : InfoCount::Status::kCantOpen,
            0,
            {}};
  }
  // The one byte beyond the limit tells a longer file from one that ends right there.
  std::string text(kInfoFileReadLimit + 1, '\0');
  text.resize(file.Read(text.data(), text.size()));
  if (file.Failed()) return {InfoCount::Status::kReadError, 0, file.Identity()};
  if (text.size() > kInfoFileReadLimit) {
    // The file goes on: digits at the very end may be the start of a longer number.
    text.resize(kInfoFileReadLimit);
    while (!text.empty() && text.back() >= '0' && text.back() <= '9') text.pop_back();
  }
  InfoCount count = ParseInfoCount(text);
  count.identity = file.Identity();
  return count;
}

}  // namespace common
