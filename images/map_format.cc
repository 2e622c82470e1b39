/*
 * Turns a RescueMap into the text of a mapfile and reads such text back, checking it on the way.
 * FormatMap writes; MapReader gets one line per Take(), splits it into words, takes the first line
 * that has any as the status line and the later ones as blocks, each held against the end of the
 * one before. The first refusal stays: no later call changes its line or reason. Finish() has to
 * follow the last line, since a missing status line or block list shows only there. ParseMap
 * drives the reader over a text held whole.
 */
#include "images/map_format.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace images {
namespace {

constexpr std::string_view kPhases = "?*/-FG+";

// Pads to 8 digits but never cuts: 0xC800 gives 0x0000C800, and a value that needs more digits
// gets them, up to 16, which still fit the 24 bytes with the "0x" and the closing zero.
std::string Hex(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08" PRIX64, static_cast<std::uint64_t>(value));
  return text;
}

// '\r' counts as blank, so that a line ending in "\r\n" reads like any other.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, its comment left out: the first four, and their
// count up to 4 (no line of a map has more than three).
struct Words {
  std::array<std::string_view, 4> word;
  int count = 0;
};

// The words are views into `line` and must not outlive it. The search ends at a fourth word, which
// is enough for the parsers to see that the line has too many.
Words WordsOf(std::string_view line) {
  Words words;
  std::size_t at = 0;
  while (words.count < 4) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    // A '#' is looked for only here, where a word would begin; inside a word, as in "-#x", it is a
    // character like the others.
    if (at == line.size() || line[at] == '#') break;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.word[words.count++] = line.substr(start, at - start);
  }
  return words;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above every base in use, so that ParseNumber refuses the character.
  return 99;
}

// A non-negative integer constant written as C++ writes one; false for
// anything else, or a value too large to be a position on any medium
// (about 2^62 and more).
bool ParseNumber(std::string_view word, std::int64_t& value) {
  int base = 10;
  // "0x" alone is too short for this branch and falls to the octal one, where 'x' is no digit. A
  // lone "0" passes both and is read as decimal.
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
    // Checked before the multiplication, so that `value` can't overflow. A number taken is below
    // 2^62, so Take() can add a position and a size within 64 bits.
    if (digit >= base || value >= (kLimit - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

bool ParsePass(std::string_view word, int& pass) {
  // A first digit from 1 to 9 rules out both the pass 0 and leading zeros.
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

std::string Quoted(std::string_view word) {
  std::string text = "'";
  for (const char c : word) {
    // Where char is signed, a byte from 0x80 up would be negative and print as more than two hex
    // digits; as unsigned it gives \x80 to \xFF.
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

bool ParseStatusLine(const Words& words, MapStatusLine& status_line, std::string& reason) {
  // The count is tested first because the branches below read words 0 and 1. With only two words
  // current_pass keeps its default of 1.
  if (words.count < 2 || words.count > 3) {
    reason = "the status line must be 'position status [pass]'";
  } else if (!ParseNumber(words.word[0], status_line.current_pos)) {
    reason = "the position " + Quoted(words.word[0]) + " is not a number";
  } else if (!IsStatus(words.word[1], kPhases)) {
    reason = "the status " + Quoted(words.word[1]) + " is not one of ? * / - F G +";
  } else if (words.count == 3 && !ParsePass(words.word[2], status_line.current_pass)) {
    reason = "the pass " + Quoted(words.word[2]) + " is not a positive decimal number";
  } else {
    status_line.current_status = words.word[1][0];
    return true;
  }
  return false;
}

// The block of a line, checked to follow the one before (which ends at
// `expected`, -1 for none).
bool ParseBlock(const Words& words, std::int64_t expected, MapBlock& block, std::string& reason) {
  if (words.count != 3) {
    reason = "a block must be 'position size status'";
  } else if (!ParseNumber(words.word[0], block.pos)) {
    reason = "the position " + Quoted(words.word[0]) + " is not a number";
  } else if (!ParseNumber(words.word[1], block.size)) {
    reason = "the size " + Quoted(words.word[1]) + " is not a number";
  } else if (!IsStatus(words.word[2], "?*/-+")) {
    reason = "the status " + Quoted(words.word[2]) + " is not one of ? * / - +";
  } else if (block.size == 0) {
    reason = "the block has the size 0";
  } else if (expected >= 0 && block.pos != expected) {
    reason =
        "the block begins at " + Hex(block.pos) + ", but the one before ends at " + Hex(expected);
  } else {
    block.status = words.word[2][0];
    return true;
  }
  return false;
}

}  // namespace

// Each of `comments` must be a single line: after a '\n' the rest would stand without its '#' and
// be read as the status line.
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

bool MapReader::Refuse(int line, std::string reason) {
  refused_ = true;
  line_ = line;
  reason_ = std::move(reason);
  return false;
}

bool MapReader::Take(std::string_view line) {
  if (refused_) return false;
  // Blank and comment lines count too, so that a refusal names the line's place in the file.
  ++number_;
  const Words words = WordsOf(line);
  if (words.count == 0) return true;
  std::string reason;
  if (!have_status_line_) {
    if (!ParseStatusLine(words, status_line_, reason)) return Refuse(number_, std::move(reason));
    have_status_line_ = true;
    return true;
  }
  MapBlock block{};
  if (!ParseBlock(words, next_pos_, block, reason)) return Refuse(number_, std::move(reason));
  if (first_pos_ < 0) first_pos_ = block.pos;
  next_pos_ = block.pos + block.size;
  // A block is handed on only once checked, but a later line can still be refused: the taker then
  // has to drop what it got, as ParseMap does by returning a fresh MapParse.
  take_(block);
  return true;
}

bool MapReader::Finish() {
  if (refused_) return false;
  if (!have_status_line_) return Refuse(0, "it holds no status line");
  if (first_pos_ < 0) return Refuse(0, "it lists no blocks");
  return true;
}

MapParse ParseMap(std::string_view text) {
  MapParse parse;
  MapReader reader([&](const MapBlock& block) { parse.blocks.push_back(block); });
  bool fits = true;
  while (fits && !text.empty()) {
    const std::size_t end = text.find('\n');
    fits = reader.Take(text.substr(0, end));
    // A last line without '\n' has the end npos, and npos + 1 wraps to 0: nothing would be removed
    // and the loop would take that line again and again.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (!reader.Finish()) {
    MapParse refused;
    refused.line = reader.line();
    refused.reason = reader.reason();
    return refused;
  }
  parse.ok = true;
  parse.current_pos = reader.status_line().current_pos;
  parse.current_status = reader.status_line().current_status;
  parse.current_pass = reader.status_line().current_pass;
  return parse;
}

}  // namespace images
