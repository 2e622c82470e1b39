/*
 * Shows a rescue on the console as two rows of one character a cylinder, one row a head, each
 * character worked out from the map. On a terminal, Begin prints the rows and an activity line,
 * and Redraw paints over those three lines, so other output in between would put the picture out
 * of place. Elsewhere SideDone prints a line a cylinder and End the whole picture.
 */
#include "rescue/progress_picture.h"

namespace rescue {
namespace {

// Cursor movements of a terminal (ECMA-48): up three lines to the start
// of the first row, and erase to the end of the line.
constexpr const char* kToFirstRow = "\033[3A\r";
constexpr const char* kEraseLine = "\033[K";

}  // namespace

// One sector not tried or still pending makes the whole side kNotTried, so kPartly and kNothing
// wait until each sector is read or bad: 17 read and 1 bad give kPartly, 18 bad give kNothing.
Cell CellOf(const RescueMap& map, int head, int cylinder, bool by_sectors) {
  const std::int64_t pos = SectorPosition(FirstLba(head, cylinder));
  if (map.All(pos, kSideBytes, kFinished)) return by_sectors ? Cell::kRetried : Cell::kWhole;
  if (map.All(pos, kSideBytes, kNonTried)) return Cell::kNotTried;
  int read = 0;
  for (int sector = 1; sector <= kSectorsPerSide; ++sector) {
    switch (map.Sector(Lba(head, cylinder, sector))) {
      case SectorState::kRead:
        ++read;
        break;
      case SectorState::kNotTried:
      case SectorState::kPending:
        return Cell::kNotTried;
      case SectorState::kBad:
        break;
    }
  }
  if (read == kSectorsPerSide) return by_sectors ? Cell::kRetried : Cell::kWhole;
  return read == 0 ? Cell::kNothing : Cell::kPartly;
}

std::string ProgressPicture::Scale() {
  std::string scale;
  for (int cylinder = 0; cylinder < kCylinders; cylinder += 10) {
    // Padding to the cylinder's own column puts "10" above cylinder 10, whatever the length of the
    // numbers before it.
    scale.resize(static_cast<std::size_t>(cylinder), ' ');
    scale += std::to_string(cylinder);
  }
  return scale;
}

std::string ProgressPicture::Row(int head) const {
  std::string row;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    row += static_cast<char>(cells_[SideIndex(head, cylinder)]);
  }
  return row;
}

void ProgressPicture::Begin(const RescueMap& map) {
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int head = 0; head < kHeads; ++head) {
      cells_[SideIndex(head, cylinder)] = CellOf(map, head, cylinder, false);
    }
  }
  if (!terminal_) return;
  console_.Write(Scale() + "\n" + Row(0) + "\n" + Row(1) + "\n\n");
}

void ProgressPicture::Redraw(const std::string& activity) {
  console_.Write(kToFirstRow + Row(0) + "\n" + Row(1) + "\n" + kEraseLine + activity + "\n");
  console_.Flush();
}

void ProgressPicture::SideDone(const RescueMap& map, int head, int cylinder, SideRead how) {
  const int side = SideIndex(head, cylinder);
  // Once a side was read sector by sector it stays so, even when a later pass leaves it untouched.
  by_sectors_[side] = by_sectors_[side] || how == SideRead::kSectorBySector;
  cells_[side] = CellOf(map, head, cylinder, by_sectors_[side]);
  cylinder_touched_ = cylinder_touched_ || how != SideRead::kUntouched;
  if (terminal_) {
    if (how != SideRead::kUntouched) Redraw("");
    return;
  }
  if (head != kHeads - 1) return;
  if (cylinder_touched_) {
    // side - 1 is taken as head 0 of this cylinder, so SideIndex must number a cylinder's two
    // heads next to each other.
    console_.Printf("cylinder %2d: %c%c\n", cylinder, static_cast<char>(cells_[side - 1]),
                    static_cast<char>(cells_[side]));
  }
  cylinder_touched_ = false;
}

void ProgressPicture::Trying(int lba, int attempt, int attempts) {
  if (!terminal_) return;
  Redraw(SectorName(lba) + ": try " + std::to_string(attempt) + " of " + std::to_string(attempts));
}

void ProgressPicture::End(const RescueMap& map) {
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int head = 0; head < kHeads; ++head) {
      const int side = SideIndex(head, cylinder);
      cells_[side] = CellOf(map, head, cylinder, by_sectors_[side]);
    }
  }
  if (terminal_) {
    // The cursor stays on the erased activity line, where the next output starts.
    console_.Write(kToFirstRow + Row(0) + "\n" + Row(1) + "\n" + kEraseLine);
  } else {
    console_.Write("\n" + Scale() + "\n" + Row(0) + "\n" + Row(1) + "\n");
  }
}

}  // namespace rescue
