/*
 * Adds no limits: refuses no character and returns stems unchanged.
 */
#include "images/host_file_names.h"

namespace images {

bool HostRefuses(char) { return false; }

std::string HostHeld(std::string stem) { return stem; }

}  // namespace images
