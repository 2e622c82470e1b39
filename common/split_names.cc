#include "common/split_names.h"

namespace common {

std::string MemberName(std::string_view base, int index) {
  std::string name(base);
  if (index == kInfoFileIndex) {
    name += ".CHK";
  } else if (index == 0) {
    name += ".ZLB";
  } else if (index < 10) {
    name += ".Z0" + std::to_string(index);
  } else if (index < 100) {
    name += ".Z" + std::to_string(index);
  } else {
    name += "." + std::to_string(index);
  }
  return name;
}

}  // namespace common
