/*
 * Names the files of an image, split or whole, through settings.varipath.
 */
#include "imager/member_names.h"

#include "common/split_names.h"

namespace trakkel {

const std::string& Makefilename(Settings& settings, const std::string& a, int b) {
  if (settings.nod == 1) return settings.varipath;
  // The next call overwrites the string returned here.
  settings.varipath = common::MemberName(a, b);
  return settings.varipath;
}

}  // namespace trakkel
