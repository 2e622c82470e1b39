#pragma once
#include <cstdint>
#include <string_view>

// The mode argument of the converter: which way an image is turned.
namespace converter {

inline constexpr std::int16_t kNoMode = 0;
inline constexpr std::int16_t kContainerToRaw = 1;  // "mr" or "MR"
inline constexpr std::int16_t kRawToContainer = 2;  // "rm" or "RM"

// Decodes `sptr`: exactly "mr" or "MR" gives kContainerToRaw, exactly "rm"
// or "RM" gives kRawToContainer, anything else (mixed case, other lengths)
// kNoMode. Pure: it looks at nothing but its argument.
std::int16_t TestMode(std::string_view sptr);

}  // namespace converter
