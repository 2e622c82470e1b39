#pragma once
#include <string>

#include "imager/settings.h"

namespace trakkel {

// The name of member `b` of the split set with base name `a`, written into
// settings.varipath and returned. While the image has one part (nod 1), the
// image file's name that the driver put into varipath is returned for every
// index: an image that is not split is one file, not a set.
const std::string& Makefilename(Settings& settings, const std::string& a, int b);

}  // namespace trakkel
