#include "images/map_format.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace images {
namespace {

constexpr std::string_view kPhases = "?*/-FG+";

std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, static_cast<std::uint64_t>(value));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, its comment left out.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return words;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A non-negative integer constant written as C++ writes one; false for
// anything else, or a value too large to be a position on any medium
// (about 2^62 and more).
bool ParseNumber(std::string_view word, std::int64_t& value) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  } else if (word.size() > 1 && word[0] == '0') {
    base = 8;
    word.remove_prefix(1);
  }
  if (word.empty()) return false;
  constexpr std::int64_t kLimit = std::int64_t{1} << 62;
  value = 0;
  for (const char c : word) {
    const int digit = DigitValue(c);
    if (digit >= base || value >= (kLimit - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

bool ParsePass(std::string_view word, int& pass) {
  if (word.empty() || word[0] < '1' || word[0] > '9') return false;
  pass = 0;
  for (const char c : word) {
    if (c < '0' || c > '9' || pass > (std::numeric_limits<int>::max() - 9) / 10) return false;
    pass = pass * 10 + (c - '0');
  }
  return true;
}

bool IsStatus(std::string_view word, std::string_view allowed) {
  return word.size() == 1 && word[0] != '\0' && allowed.find(word[0]) != std::string_view::npos;
}

MapParse Refuse(int line, std::string reason) {
  MapParse refused;
  refused.line = line;
  refused.reason = std::move(reason);
  return refused;
}

std::string Quoted(std::string_view word) {
  std::string text = "'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text + "'";
}

bool ParseStatusLine(const std::vector<std::string_view>& words, MapParse& parse,
                     std::string& reason) {
  if (words.size() < 2 || words.size() > 3) {
    reason = "the status line must be 'position status [pass]'";
  } else if (!ParseNumber(words[0], parse.current_pos)) {
    reason = "the position " + Quoted(words[0]) + " is not a number";
  } else if (!IsStatus(words[1], kPhases)) {
    reason = "the status " + Quoted(words[1]) + " is not one of ? * / - F G +";
  } else if (words.size() == 3 && !ParsePass(words[2], parse.current_pass)) {
    reason = "the pass " + Quoted(words[2]) + " is not a positive decimal number";
  } else {
    parse.current_status = words[1][0];
    return true;
  }
  return false;
}

bool ParseBlock(const std::vector<std::string_view>& words, MapParse& parse, std::string& reason) {
  MapBlock block{};
  const std::int64_t expected =
      parse.blocks.empty() ? -1 : parse.blocks.back().pos + parse.blocks.back().size;
  if (words.size() != 3) {
    reason = "a block must be 'position size status'";
  } else if (!ParseNumber(words[0], block.pos)) {
    reason = "the position " + Quoted(words[0]) + " is not a number";
  } else if (!ParseNumber(words[1], block.size)) {
    reason = "the size " + Quoted(words[1]) + " is not a number";
  } else if (!IsStatus(words[2], "?*/-+")) {
    reason = "the status " + Quoted(words[2]) + " is not one of ? * / - +";
  } else if (block.size == 0) {
    reason = "the block has the size 0";
  } else if (expected >= 0 && block.pos != expected) {
    reason =
        "the block begins at " + Hex(block.pos) + ", but the one before ends at " + Hex(expected);
  } else {
    block.status = words[2][0];
    parse.blocks.push_back(block);
    return true;
  }
  return false;
}

}  // namespace

std::string FormatMap(const RescueMap& map, const std::vector<std::string>& comments) {
  std::string text;
  for (const std::string& comment : comments) text += "# " + comment + "\n";
  text += "# current_pos  current_status  current_pass\n";
  text += Hex(map.current_pos) + "     " + map.current_status + "               " +
          std::to_string(map.current_pass) + "\n";
  text += "#      pos        size  status\n";
  for (const MapBlock& block : map.Blocks()) {
    text += Hex(block.pos) + "  " + Hex(block.size) + "  " + block.status + "\n";
  }
  return text;
}

MapParse ParseMap(std::string_view text) {
  MapParse parse;
  bool have_status_line = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    std::string reason;
    const bool fits =
        have_status_line ? ParseBlock(words, parse, reason) : ParseStatusLine(words, parse, reason);
    if (!fits) return Refuse(number, reason);
    have_status_line = true;
  }
  if (!have_status_line) return Refuse(0, "it holds no status line");
  if (parse.blocks.empty()) return Refuse(0, "it lists no blocks");
  parse.ok = true;
  return parse;
}

}  // namespace images
