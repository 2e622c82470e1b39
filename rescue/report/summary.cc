/*
 * Puts the outcome of a reading into words. SummaryText walks the sectors in order, joins unread
 * neighbours with equal tries into runs, has RunLine write each run, and ends with the time from
 * DurationText.
 */
#include "rescue/report/summary.h"

#include <cstdio>

#include "rescue/texts.h"

namespace rescue {
namespace {

std::string TriesText(int tries, int sectors) {
  if (tries == 0) return "not tried";
  return std::to_string(tries) + (tries == 1 ? " try" : " tries") + (sectors > 1 ? " each" : "");
}

std::string RunLine(int first, int last, int tries) {
  std::string line = "  " + SectorCalled(first);
  const int sectors = last - first + 1;
  if (sectors > 1) {
    line += " to " + SectorCalled(last) + " (" + std::to_string(sectors) + " sectors)";
  }
  return line + ": " + TriesText(tries, sectors) + "\n";
}

}  // namespace

std::string DurationText(double seconds) {
  char text[48];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
  }
  const long whole = static_cast<long>(seconds);
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min %02ld s", whole / 3600, whole / 60 % 60,
                  whole % 60);
  }
  return text;
}

std::string SummaryText(const images::RescueMap& map, const Tries& tries, double seconds) {
  const int unread = map.UnreadSectors();
  std::string text = "\nRead " + Grouped(map.BytesWith(images::kFinished)) + " of " +
                     Grouped(drives::kDiskBytes) + " bytes";
  if (unread == 0) {
    text += ": every sector.\n";
  } else {
    text += "; " + std::to_string(unread) + (unread == 1 ? " sector" : " sectors") + " unread:\n";
    int first = -1;
    // Goes one step past the last sector, where nothing is unread, to close a run that reaches the
    // end of the disk.
    for (int lba = 0; lba <= drives::kSectors; ++lba) {
      const bool unread_here =
          lba < drives::kSectors && map.Sector(lba) != images::SectorState::kRead;
      const bool continues = unread_here && first >= 0 && tries[lba] == tries[first];
      // Closing comes before opening, so a sector with other tries than its neighbour ends one run
      // and starts the next in the same step.
      if (first >= 0 && !continues) {
        text += RunLine(first, lba - 1, tries[first]);
        first = -1;
      }
      if (unread_here && first < 0) first = lba;
    }
  }
  return text + "Time: " + DurationText(seconds) + "\n";
}

}  // namespace rescue
