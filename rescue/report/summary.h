#pragma once
#include <string>

#include "images/rescue_map.h"
#include "rescue/read/read_strategy.h"

namespace rescue {

// The lines after the picture: the bytes read, every unread sector by its
// place with the tries this run made of it (runs of neighbours with the
// same tries in one line), and the time the reading took:
//
//   Read 1,473,024 of 1,474,560 bytes; 3 sectors unread:
//     c27 h1 s06: 4 tries
//     c50 h0 s18 to c50 h1 s01 (2 sectors): 4 tries each
//   Time: 12.3 s
std::string SummaryText(const images::RescueMap& map, const Tries& tries, double seconds);

// "0.4 s", "12.3 s", "4 min 05 s", "1 h 02 min 03 s".
std::string DurationText(double seconds);

}  // namespace rescue
