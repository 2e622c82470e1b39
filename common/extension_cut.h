#pragma once
#include <string>

namespace common {

// Turns a file argument into the base name that split-set members and image
// files are named from: drops the extension of the last path component.
//
// Only the last component counts (after the last "/", "\" or ":"), so a dot in
// a directory name never cuts. A dot at the start of the component, or one
// that follows another dot, is passed over: ".\DISK", "..\DISK" and ".hidden"
// stay whole. Both the imager and the splitter use this one rule.
void CutExtension(std::string& name);

}  // namespace common
