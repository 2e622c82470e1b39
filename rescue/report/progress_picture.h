#pragma once
#include <array>
#include <functional>
#include <string>

#include "common/console.h"
#include "images/rescue_map.h"
#include "rescue/read/read_strategy.h"

namespace rescue {

// What a track side's cell in the picture shows.
enum class Cell : char {
  kNotTried = ' ',  // a sector of it is still to be tried
  kWhole = '.',     // read, in one request (or by an earlier run)
  kRetried = '+',   // read, but sector by sector, with retries where needed
  kPartly = 'x',    // some sectors unread, every try used
  kNothing = 'X',   // no sector read, every try used
};

// The width of the picture and of its live line: one column a cylinder.
inline constexpr int kPictureColumns = drives::kCylinders;

// What pass 1, 2 or 3 of the reading does, as the picture tells it.
std::string PassLine(int pass, int retries);

Cell CellOf(const images::RescueMap& map, int head, int cylinder, bool by_sectors);

// The picture of the disk while it is read: one column per cylinder (80),
// one row per head, under a scale of the cylinder numbers:
//
//   0         10        20        30        40        50        60        70
//   ....................+.......................................            (head 0)
//   ...........................x................................            (head 1)
//
// On a terminal it is drawn once and then redrawn in place after every
// track side, with the live line below it: the time since the reading
// began, the pass, the sectors read, unread (every try used) and still to
// try, an estimate of the time left from the time per request so far, and
// the sector being tried:
//
//   0:41  pass 1  read 1,458  unread 0  to try 1,422  about 0:32 left
//   0:41 pass 3 read 2,870 unread 4 to try 6 about 0:12 left c27 h1 s06: try 2 of 4
//
// never wider than the picture: two spaces apart where that fits, one
// where it doesn't, then in short ("0:12 left", "c27 h1 s06 try 2/4"),
// then cut.
// Elsewhere (a log file, a pipe) every cylinder the run read from gets a
// line of its own, "cylinder 27: .x" (head 0, head 1), for each pass that
// read from it, and the whole picture follows at the end.
class ProgressPicture {
 public:
  // `seconds`: a steady clock, for the live line.
  ProgressPicture(
      common::Console& console, bool terminal, std::function<double()> seconds = [] { return 0.0; })
      : console_(console), terminal_(terminal), seconds_(std::move(seconds)) {}

  void Begin(const images::RescueMap& map);
  void SideDone(const images::RescueMap& map, int head, int cylinder, SideRead how);
  void Trying(int lba, int attempt, int attempts);
  // Pass 1, 2 or 3 of the reading (read_strategy.h) begins; `retries` is -r.
  // Elsewhere than on a terminal, a pass after the first is told by a line
  // of its own before its first cylinder's line.
  void Pass(int pass, int retries);
  void End(const images::RescueMap& map);

  // The scale line and the two rows, as drawn.
  static std::string Scale();
  std::string Row(int head) const;

 private:
  // The sector being tried, for the live line; lba -1: none.
  struct SectorTry {
    int lba = -1;
    int attempt = 0;
    int attempts = 0;
  };
  void Redraw(const SectorTry& now);
  std::string LiveLine(const SectorTry& now) const;

  common::Console& console_;
  bool terminal_;
  std::function<double()> seconds_;
  const images::RescueMap* map_ = nullptr;  // the run's, from Begin on
  double started_ = 0;
  int requests_ = 0;  // made in this run: side reads and sector tries
  std::array<Cell, drives::kSides> cells_{};
  std::array<bool, drives::kSides> by_sectors_{};
  bool cylinder_touched_ = false;
  int pass_ = 1;
  int retries_ = 0;
  bool pass_told_ = true;
};

}  // namespace rescue
