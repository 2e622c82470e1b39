/*
 * Builds member names by copying the base and appending a suffix chosen by the index, in a
 * caller's buffer or a string.
 */
#include "common/split_names.h"

#include <cstring>

namespace common {

std::size_t WriteMemberName(char* out, std::string_view base, int index) {
  std::memcpy(out, base.data(), base.size());
  char* end = out + base.size();
  const auto suffix = [&end](const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(end, text, length);
    end += length;
  };
  if (index == kInfoFileIndex) {
    suffix(".CHK");
  } else if (index == 0) {
    suffix(".ZLB");
  } else {
    // Below 100 the number fills two digits: 7 gives .Z07, 42 gives .Z42, 123 gives .123.
    suffix(index < 10 ? ".Z0" : index < 100 ? ".Z" : ".");
    char digits[12];
    int count = 0;
    // Digits come lowest first, 123 as 3, 2, 1, and are then copied out backwards.
    for (unsigned rest = static_cast<unsigned>(index); rest > 0; rest /= 10) {
      digits[count++] = static_cast<char>('0' + rest % 10);
    }
    while (count > 0) *end++ = digits[--count];
  }
  *end = '\0';
  return static_cast<std::size_t>(end - out);
}

std::string MemberName(std::string_view base, int index) {
  std::string name(base.size() + kMemberSuffixRoom, '\0');
  name.resize(WriteMemberName(name.data(), base, index));
  return name;
}

}  // namespace common
