// Any text after "/s", "-v" or "-b": the number conversion must agree with
// a reference reading done another way, saturating beyond 32 bits.
#include <cstdint>
#include <limits>

#include "common/number.h"
#include "fuzz/fuzz_input.h"

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space, a sign, digits: the digits without their leading zeros
// decide; more than ten of them are beyond any 32-bit value.
std::int32_t Reference(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  while (at < text.size() && text[at] == '0') ++at;
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  if (end - at > 10) return negative ? kMin : kMax;
  std::int64_t value = 0;
  for (std::size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  if (value > kMax) return kMax;
  if (value < kMin) return kMin;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  fuzz::Check(common::ParseLeadingInt32(text) == Reference(text),
              "number differs from the reference", text);
  return 0;
}
