/*
 * Maps a Mac name to a host file name. Each byte becomes a piece of text, either its UTF-8
 * character or a percent escape; the pieces are joined, or cut to fit and closed with a hash.
 */
#include "files/names.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "files/sha256.h"
#include "volumes/hfs/mac_roman.h"

namespace files {
namespace {

// '%' is in the list so that a literal one cannot be read as the start of an escape.
bool Escaped(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  return std::string_view("/\\:*?\"<>|%").find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string Percent(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// Only the part before the first '.' counts, so "con.txt" is reserved. The length test lets
// "COMPUTER" and "COM10" through.
bool ReservedOnWindows(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 6> kWhole = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view reserved : kWhole) {
    if (stem == reserved) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string HostName(std::string_view name, std::size_t max_bytes) {
  // Each byte's text, so a long name can be cut between characters.
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const bool last = i + 1 == name.size();
    // Position matters here: a space or '.' is escaped at the end, while a reserved name needs
    // only its first byte changed.
    const bool escape = Escaped(byte) || (last && (byte == ' ' || byte == '.')) ||
                        (i == 0 && byte == '.' && name.starts_with("._")) ||
                        (byte == '.' && (name == "." || name == "..")) ||
                        (i == 0 && ReservedOnWindows(name));
    pieces.push_back(escape ? Percent(byte) : hfs::MacRomanToUtf8(name.substr(i, 1)));
  }
  std::string mapped;
  for (const std::string& piece : pieces) mapped += piece;
  if (mapped.size() <= max_bytes) return mapped;
  // The hash covers the whole raw name, so names that differ only past the cut still get different
  // tails. The tail takes 9 bytes, so max_bytes must be at least that.
  const std::string tail =
      "~" +
      Sha256Hex({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()}).substr(0, 8);
  std::string cut;
  for (const std::string& piece : pieces) {
    if (cut.size() + piece.size() + tail.size() > max_bytes) break;
    cut += piece;
  }
  return cut + tail;
}

}  // namespace files
