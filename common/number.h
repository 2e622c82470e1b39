#pragma once
#include <cstdint>
#include <string_view>

namespace common {

// Reads a decimal number the way the option values are read: leading white
// space skipped, one optional sign, then digits up to the first other
// character. No digits give 0. A value beyond the 32-bit range saturates at
// the nearest limit instead of wrapping, so a huge size is never taken for a
// small or negative one.
std::int32_t ParseLeadingInt32(std::string_view text);

}  // namespace common
