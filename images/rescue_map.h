#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "drives/geometry.h"

namespace images {

// The status of a byte of the disk, by the characters of GNU ddrescue's
// mapfile (see map_format.h).
inline constexpr char kNonTried = '?';    // no request has covered it yet
inline constexpr char kNonTrimmed = '*';  // its track side failed as a whole; not yet tried alone
inline constexpr char kNonScraped = '/';  // ddrescue's: failed, not yet scraped (treated as '*')
inline constexpr char kBadSector = '-';   // its sector failed every try
inline constexpr char kFinished = '+';    // read, and in the image

bool IsBlockStatus(char status);

struct MapBlock {
  std::int64_t pos;
  std::int64_t size;
  char status;
  bool operator==(const MapBlock&) const = default;
};

// What a sector still needs, from the status of its 512 bytes.
enum class SectorState {
  kRead,      // every byte read
  kNotTried,  // no byte tried yet: its track side may still be read in one request
  kPending,   // a try is still to be made (some byte '?', '*' or '/')
  kBad,       // every try used, some byte unread
};

// Which bytes of the disk are read, as blocks of one status each: every
// byte from 0 to size() - 1 has a status. Adjacent blocks of one status are
// always merged, so Blocks() is what the map file lists.
class RescueMap {
 public:
  RescueMap() : RescueMap(drives::kDiskBytes) {}
  explicit RescueMap(std::int64_t size, char status = kNonTried);
  // From blocks that follow one another from 0 without a gap (the parser
  // checks that).
  static RescueMap FromBlocks(const std::vector<MapBlock>& blocks);
  // Adds a block that begins where the map ends (a map read from a file
  // block by block; the first may begin above 0 only in a map of size 0).
  void Append(const MapBlock& block);

  std::int64_t size() const { return size_; }
  void Set(std::int64_t pos, std::int64_t size, char status);
  // Gives `status` to every byte of the range that is not read.
  void SetUnread(std::int64_t pos, std::int64_t size, char status);

  std::vector<MapBlock> Blocks() const;
  // The blocks that overlap the range, cut to it.
  std::vector<MapBlock> BlocksIn(std::int64_t pos, std::int64_t size) const;
  std::int64_t BytesWith(char status) const;
  // Where the last read byte ends; 0 when none is read.
  std::int64_t ReadEnd() const;
  SectorState Sector(int lba) const;
  // True when every byte of the range has `status`.
  bool All(std::int64_t pos, std::int64_t size, char status) const;
  // The sectors not wholly read.
  int UnreadSectors() const;

  // Sets the status line from the blocks: the earliest phase still to be
  // done ('?' while a byte is untried, then '*', then '/') at the first
  // byte it concerns; '+' at 0 when every byte had its tries. Pass 1.
  void UpdateStatusLine();

  // The status line: where the run was, and its phase and pass.
  std::int64_t current_pos = 0;
  char current_status = kNonTried;
  int current_pass = 1;

 private:
  void SplitAt(std::int64_t pos);
  void MergeAt(std::int64_t pos);

  std::int64_t size_;
  std::map<std::int64_t, char> starts_;  // first byte of each block -> its status
};

}  // namespace images
