#pragma once
#include <string>

#include "files/loaded_volume.h"

// `trakkel-files list`: per volume a heading, a header line naming the
// columns, then one line per folder and file, depth first, each name
// indented by its depth:
//
//   Sample Disk: HFS, 1474560 bytes, created 2026-12-21 01:12, modified 2026-12-21 01:12
//   kind type/creator       data   resource  name
//   d    -                     -          -  Sample Disk
//   f    TEXT/ttxt           511          0    Read Me
//
// -l adds the dates and the Finder flags (hex) before the name. Then, for
// an image with unread sectors, the lines of trakkel-rescue's report.
namespace files {

std::string VolumeListing(const LoadedVolume& volume, bool long_listing);

// A type or creator code as text: Mac Roman characters, a control byte as '.'.
std::string CodeText(const std::uint8_t* code);

}  // namespace files
