#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the fuzz targets: turning the fuzzer's bytes into the
// inputs of a parser, and stopping loudly when an invariant breaks.
namespace fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An argument vector: the bytes split at every NUL, as the kernel would hand
// them over (so no argument ever holds a NUL). An empty input is no
// argument at all; "a\0\0b" is "a", "", "b".
inline std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> args;
  if (text.empty()) return args;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = text.find('\0', start);
    args.emplace_back(text.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) return args;
    start = nul + 1;
  }
}

// A 16-bit signed number taken from the first two bytes (little endian),
// which are then dropped; 0 when there are fewer.
inline std::int16_t TakeInt16(std::string_view& text) {
  if (text.size() < 2) return 0;
  const auto low = static_cast<std::uint8_t>(text[0]);
  const auto high = static_cast<std::uint8_t>(text[1]);
  text.remove_prefix(2);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

[[noreturn]] inline void Broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void Check(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) Broken(what, detail);
}

}  // namespace fuzz
