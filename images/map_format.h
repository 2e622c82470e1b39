#pragma once
#include <functional>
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

// The status line of a mapfile: where the run was, its phase and pass.
struct MapStatusLine {
  std::int64_t current_pos = 0;
  char current_status = kNonTried;
  int current_pass = 1;
};

// Reads a mapfile a line at a time and hands each block on as it is read,
// so that a map of millions of blocks (a hard disk's) is never held whole,
// neither its text nor its blocks.
class MapReader {
 public:
  using BlockTaker = std::function<void(const MapBlock&)>;
  explicit MapReader(BlockTaker take) : take_(std::move(take)) {}

  // One line, without its '\n'; false when it is refused (see line() and
  // reason()), after which the reader takes no more.
  bool Take(std::string_view line);
  // After the last line: false when the file as a whole is refused.
  bool Finish();

  bool refused() const { return refused_; }
  const MapStatusLine& status_line() const { return status_line_; }
  std::int64_t first_pos() const { return first_pos_; }  // of the first block
  std::int64_t end() const { return next_pos_; }         // where the last block ends
  // Of a refusal: the line it is about (1 = the first, 0 for the whole
  // file) and the reason.
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  bool Refuse(int line, std::string reason);

  BlockTaker take_;
  MapStatusLine status_line_;
  bool have_status_line_ = false;
  bool refused_ = false;
  int number_ = 0;               // of the last line taken
  std::int64_t first_pos_ = -1;  // -1 until a block is read
  std::int64_t next_pos_ = -1;
  int line_ = 0;
  std::string reason_;
};

struct MapParse {
  bool ok = false;
  std::vector<MapBlock> blocks;  // as the file lists them, checked to follow one another
  std::int64_t current_pos = 0;
  char current_status = kNonTried;
  int current_pass = 1;
  int line = 0;        // of a refusal: the line it is about (1 = the first), 0 for the whole file
  std::string reason;  // of a refusal
};

// Reads a mapfile held whole; a malformed one is refused with the line and
// the reason, as MapReader refuses it.
MapParse ParseMap(std::string_view text);

}  // namespace images
