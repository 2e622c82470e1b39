#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "images/rescue_map.h"

namespace rescue {

// What a rescued disk tells of itself: its HFS volume, when it has one.
struct DiskIdentity {
  bool hfs = false;
  std::string volume_name;  // UTF-8, for file names
  std::string shown_name;   // as texts show it, escapes and all (hfs::DisplayName)
  std::string mac_name;     // the Mac Roman bytes, for the DiskCopy name
  std::optional<std::uint32_t> created, modified;
  int files = 0;                    // the files the catalog lists
  int damaged_files = 0;            // of them, those that lost content to unread sectors
  std::vector<std::string> damage;  // the damage report's lines
};

// The image bytes (a whole disk) and the sectors the map lists as unread.
DiskIdentity IdentifyDisk(const std::vector<std::uint8_t>& disk, const images::RescueMap& map);

}  // namespace rescue
