#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Split sets: one image or file cut into numbered parts plus an info file
// that records how many parts there are. Every member is named from one base
// name (a file argument with its extension cut off):
//
//   index -1        base + ".CHK"   the info file
//   index 0         base + ".ZLB"
//   index 1..9      base + ".Z0" + one digit      (DISK.Z01 .. DISK.Z09)
//   index 10..99    base + ".Z" + two digits      (DISK.Z10 .. DISK.Z99)
//   index 100..     base + "." + the index        (DISK.100, DISK.1000)
//
// Parts are indexed 0 to N-1 without gaps; the whole is the parts
// concatenated in index order. N never exceeds kMaxParts.
namespace common {

inline constexpr int kInfoFileIndex = -1;
inline constexpr int kMaxParts = 32767;

// The name of member `index` of the set with base name `base`.
std::string MemberName(std::string_view base, int index);

// The same written into `out`, which holds base.size() + kMemberSuffixRoom
// bytes, with a terminating NUL; returns its length. Allocates nothing, for
// a signal handler. `index` is -1 (the info file) or a part's, from 0.
inline constexpr std::size_t kMemberSuffixRoom = 16;
std::size_t WriteMemberName(char* out, std::string_view base, int index);

}  // namespace common
