/*
 * Decodes the mode argument by comparing whole strings, so a mixed-case "Mr" falls through to
 * kNoMode.
 */
#include "converter/mode.h"

namespace converter {

std::int16_t TestMode(std::string_view sptr) {
  if (sptr.size() != 2) return kNoMode;
  if (sptr == "mr") return kContainerToRaw;
  if (sptr == "rm") return kRawToContainer;
  if (sptr == "MR") return kContainerToRaw;
  if (sptr == "RM") return kRawToContainer;
  return kNoMode;
}

}  // namespace converter
