/*
 * Draws the state of the disk's track sides from the rescue map and keeps it current while the
 * reading goes on. Begin fills the cells and keeps a pointer to the map, SideDone and Trying
 * report progress, and End draws the result from the final map. On a terminal the picture and the
 * live line are overwritten in place; elsewhere a cylinder gets a line of text once its last head
 * is reported. Begin has to come first, because the live line takes its counts from the kept map
 * and its time from the start noted there.
 */
#include "rescue/report/progress_picture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "rescue/texts.h"

namespace rescue {
namespace {

// Cursor movements of a terminal (ECMA-48): up three lines to the start
// of the first row, and erase to the end of the line.
constexpr const char* kToFirstRow = "\033[3A\r";
constexpr const char* kEraseLine = "\033[K";

// Fractions of a second are dropped and a negative time counts as 0: 65.9 gives "1:05", 3723 gives
// "1:02:03".
std::string Clock(double seconds) {
  const long whole = seconds < 0 ? 0 : static_cast<long>(seconds);
  char text[32];
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  }
  return text;
}

std::string Joined(const std::vector<std::string>& fields, const std::string& gap) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : gap) + field;
  return line;
}

}  // namespace

std::string PassLine(int pass, int retries) {
  switch (pass) {
    case 1:
      return "Pass 1: every track side in one request";
    case 2:
      return "Pass 2: the track sides that failed, sector by sector, one try each";
    default:
      return "Pass 3: the sectors still unread, " + std::to_string(retries) +
             (retries == 1 ? " more try each" : " more tries each");
  }
}

// Asks for the whole side first, then sector by sector. `by_sectors` matters just for a side read
// completely, where it chooses '+' over '.'.
Cell CellOf(const images::RescueMap& map, int head, int cylinder, bool by_sectors) {
  const std::int64_t pos = drives::SectorPosition(drives::FirstLba(head, cylinder));
  if (map.All(pos, drives::kTrackSideSize, images::kFinished))
    return by_sectors ? Cell::kRetried : Cell::kWhole;
  if (map.All(pos, drives::kTrackSideSize, images::kNonTried)) return Cell::kNotTried;
  int read = 0;
  for (int sector = 1; sector <= drives::kSectorsPerSide; ++sector) {
    switch (map.Sector(drives::Lba(head, cylinder, sector))) {
      case images::SectorState::kRead:
        ++read;
        break;
      // One sector still to be tried decides the side, whatever the others gave, so 'x' and 'X'
      // are kept for sides with nothing left to try.
      case images::SectorState::kNotTried:
      case images::SectorState::kPending:
        return Cell::kNotTried;
      case images::SectorState::kBad:
        break;
    }
  }
  if (read == drives::kSectorsPerSide) return by_sectors ? Cell::kRetried : Cell::kWhole;
  return read == 0 ? Cell::kNothing : Cell::kPartly;
}

std::string ProgressPicture::Scale() {
  std::string scale;
  for (int cylinder = 0; cylinder < drives::kCylinders; cylinder += 10) {
    // Padding with spaces up to the cylinder's column puts the label's first digit right above it:
    // "10" starts at column 10, after "0" and nine spaces.
    scale.resize(static_cast<std::size_t>(cylinder), ' ');
    scale += std::to_string(cylinder);
  }
  return scale;
}

std::string ProgressPicture::Row(int head) const {
  std::string row;
  for (int cylinder = 0; cylinder < drives::kCylinders; ++cylinder) {
    row += static_cast<char>(cells_[drives::SideIndex(head, cylinder)]);
  }
  return row;
}

void ProgressPicture::Begin(const images::RescueMap& map) {
  for (int cylinder = 0; cylinder < drives::kCylinders; ++cylinder) {
    for (int head = 0; head < drives::kHeads; ++head) {
      cells_[drives::SideIndex(head, cylinder)] = CellOf(map, head, cylinder, false);
    }
  }
  // Kept as a pointer, not copied: the map has to outlive the live lines drawn after this.
  map_ = &map;
  started_ = seconds_();
  requests_ = 0;
  if (!terminal_) return;
  // The empty last line holds the place of the live line, so that the cursor stands three lines
  // below the first row, where Redraw expects it.
  console_.Write(Scale() + "\n" + Row(0) + "\n" + Row(1) + "\n\n");
}

std::string ProgressPicture::LiveLine(const SectorTry& now) const {
  int read = 0, unread = 0, to_try = 0, untried_sides = 0, retries_left = 0;
  if (map_ != nullptr) {
    for (int lba = 0; lba < drives::kSectors; ++lba) {
      switch (map_->Sector(lba)) {
        case images::SectorState::kRead:
          ++read;
          break;
        case images::SectorState::kBad:
          ++unread;
          break;
        case images::SectorState::kNotTried:
        case images::SectorState::kPending:
          ++to_try;
          // A sector waiting for its retries ('/') takes them all; one
          // still to be tried alone, one request.
          retries_left +=
              map_->All(drives::SectorPosition(lba), drives::kSectorSize, images::kNonScraped)
                  ? retries_
                  : 1;
          break;
      }
    }
    for (int side = 0; side < drives::kSides; ++side) {
      untried_sides += map_->All(drives::SectorPosition(side * drives::kSectorsPerSide),
                                 drives::kTrackSideSize, images::kNonTried);
    }
  }
  const double elapsed = seconds_() - started_;
  const std::vector<std::string> counts = {Clock(elapsed), "pass " + std::to_string(pass_),
                                           "read " + Grouped(read), "unread " + Grouped(unread),
                                           "to try " + Grouped(to_try)};
  std::string estimate;
  // Before the first request there is no time per request to go by, and the estimate's field is
  // left out.
  if (requests_ > 0) {
    // In pass 1 every untried side is one request, and its sectors wait
    // for it; what is left after that is one request per try.
    const int untried_sectors = untried_sides * drives::kSectorsPerSide;
    // `retries_left` holds one request for each sector of an untried side too, so those come off
    // again: on a fresh map 160 sides hold 2,880 sectors, which leaves 160 + max(0, 2,880 - 2,880)
    // = 160 requests.
    const int requests_left = untried_sides + std::max(0, retries_left - untried_sectors);
    estimate = Clock(elapsed / requests_ * requests_left);
  }
  // The fields two spaces apart; one space apart, and then in short, when
  // that is wider than the picture: a longer line would wrap on a terminal
  // as wide as the picture, and the next redraw, three lines up, would
  // start a line too low. What is still too wide (hours of retries) is cut.
  const auto line = [&](const std::string& gap, bool short_form) {
    std::vector<std::string> fields = counts;
    if (!estimate.empty())
      fields.push_back(short_form ? estimate + " left" : "about " + estimate + " left");
    if (now.lba >= 0) {
      const std::string attempt = std::to_string(now.attempt), of = std::to_string(now.attempts);
      fields.push_back(drives::SectorName(now.lba) + (short_form
                                                          ? " try " + attempt + "/" + of
                                                          : ": try " + attempt + " of " + of));
    }
    return Joined(fields, gap);
  };
  const auto width = static_cast<std::size_t>(kPictureColumns);
  if (std::string wide = line("  ", false); wide.size() <= width) return wide;
  if (std::string narrow = line(" ", false); narrow.size() <= width) return narrow;
  return line(" ", true).substr(0, width);
}

void ProgressPicture::Redraw(const SectorTry& now) {
  // The rows keep their width and are simply overwritten; the live line can get shorter, so its
  // old text is erased first. The closing line break puts the cursor back three lines below the
  // first row for the next redraw.
  console_.Write(kToFirstRow + Row(0) + "\n" + Row(1) + "\n" + kEraseLine + LiveLine(now) + "\n");
  console_.Flush();
}

void ProgressPicture::SideDone(const images::RescueMap& map, int head, int cylinder, SideRead how) {
  const int side = drives::SideIndex(head, cylinder);
  // Once set, this stays set, so a side that needed single sector reads keeps its '+' in later
  // passes rather than turning to '.'.
  by_sectors_[side] = by_sectors_[side] || how == SideRead::kSectorBySector;
  cells_[side] = CellOf(map, head, cylinder, by_sectors_[side]);
  cylinder_touched_ = cylinder_touched_ || how != SideRead::kUntouched;
  // Sector tries are counted in Trying; counting a sector-by-sector side here as well would make
  // the time per request too short.
  if (how == SideRead::kWhole || how == SideRead::kFailedWhole) ++requests_;
  if (terminal_) {
    if (how != SideRead::kUntouched) Redraw(SectorTry{});
    return;
  }
  // The line shows both heads, so it waits for the last one; head 0 of a cylinder has to be
  // reported before head 1.
  if (head != drives::kHeads - 1) return;
  // Told late, so that a pass that reads from no cylinder leaves no heading in the log.
  if (cylinder_touched_ && !pass_told_) {
    console_.Write(PassLine(pass_, retries_) + "\n");
    pass_told_ = true;
  }
  if (cylinder_touched_) {
    console_.Printf("cylinder %2d: %c%c\n", cylinder, static_cast<char>(cells_[side - 1]),
                    static_cast<char>(cells_[side]));
    // A log followed through a pipe (tee, tail -f) shows each cylinder
    // when it is done.
    console_.Flush();
  }
  cylinder_touched_ = false;
}

void ProgressPicture::Pass(int pass, int retries) {
  pass_ = pass;
  retries_ = retries;
  // Pass 1 counts as told already, so the log starts with its first cylinder.
  pass_told_ = pass == 1;
}

void ProgressPicture::Trying(int lba, int attempt, int attempts) {
  // Counted before the redraw, so the time per request includes this try.
  ++requests_;
  if (!terminal_) return;
  Redraw(SectorTry{lba, attempt, attempts});
}

void ProgressPicture::End(const images::RescueMap& map) {
  for (int cylinder = 0; cylinder < drives::kCylinders; ++cylinder) {
    for (int head = 0; head < drives::kHeads; ++head) {
      const int side = drives::SideIndex(head, cylinder);
      cells_[side] = CellOf(map, head, cylinder, by_sectors_[side]);
    }
  }
  if (terminal_) {
    // No line break at the end: the cursor stays on the emptied live line, where the next output
    // starts.
    console_.Write(kToFirstRow + Row(0) + "\n" + Row(1) + "\n" + kEraseLine);
  } else {
    console_.Write("\n" + Scale() + "\n" + Row(0) + "\n" + Row(1) + "\n");
  }
}

}  // namespace rescue
