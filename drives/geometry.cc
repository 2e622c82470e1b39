/*
 * Spells a sector number as its place: 995 gives "c27 h1 s06".
 */
#include "drives/geometry.h"

#include <cstdio>

namespace drives {

std::string SectorName(int lba) {
  const SectorPlace place = PlaceOf(lba);
  char name[24];
  std::snprintf(name, sizeof name, "c%02d h%d s%02d", place.cylinder, place.head, place.sector);
  return name;
}

}  // namespace drives
