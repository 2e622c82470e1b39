#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "images/rescue_map.h"

// The rescue map on disk is a mapfile of GNU ddrescue, so that ddrescuelog
// can show, merge and convert it and ddrescue itself can go on from it:
//
//   # Mapfile. Created by trakkel-rescue 0.99        heading comments
//   # current_pos  current_status  current_pass
//   0x0000C800     +               1                 the status line
//   #      pos        size  status
//   0x00000000  0x0000C800  +                        one line per block:
//   0x0000C800  0x00000200  -                        position, size (bytes)
//   0x0000CA00  0x0015B600  +                        and status
//
// A '#' at the start of a line or after white space begins a comment that
// runs to the end of the line. The first line that is not a comment is the
// status line: the position being worked on, the phase ('?' copying, '*'
// trimming, '/' scraping, '-' retrying, 'F' filling, 'G' generating, '+'
// finished) and, optionally, the pass, a positive decimal number. Every
// other number is an integer constant as C++ writes one: 0x or 0X and hex
// digits, a leading 0 and octal digits, or decimal. The blocks follow one
// another without gap or overlap, each of a positive size; their status
// is one of the characters of rescue_map.h. This program writes every
// number but the pass as 8 hex digits, as ddrescue does.
namespace images {

// The whole file: `comments` as heading lines ("# " before each), the
// status line and the blocks of `map`.
std::string FormatMap(const RescueMap& map, const std::vector<std::string>& comments);

struct MapParse {
  bool ok = false;
  std::vector<MapBlock> blocks;  // as the file lists them, checked to follow one another
  std::int64_t current_pos = 0;
  char current_status = kNonTried;
  int current_pass = 1;
  int line = 0;        // of a refusal: the line it is about (1 = the first), 0 for the whole file
  std::string reason;  // of a refusal
};

// Reads a mapfile; a malformed one is refused with the line and the reason.
MapParse ParseMap(std::string_view text);

}  // namespace images
