// Any bytes as the text of a rescue map: the parser must accept exactly the
// maps whose blocks follow one another, and what it accepts must come out
// of the writer and back unchanged. The map's own queries must agree with
// each other on every accepted map of a whole disk.
#include "fuzz/fuzz_input.h"
#include "images/map_format.h"
#include "images/rescue_map.h"

namespace {

using images::MapBlock;
using images::RescueMap;

void CheckBlocks(const images::MapParse& parse, std::string_view text) {
  fuzz::Check(!parse.blocks.empty(), "a map without blocks was accepted", text);
  for (std::size_t i = 0; i < parse.blocks.size(); ++i) {
    const MapBlock& block = parse.blocks[i];
    fuzz::Check(block.size > 0 && block.pos >= 0, "a block of no size was accepted", text);
    fuzz::Check(images::IsBlockStatus(block.status), "a block status out of ? * / - +", text);
    if (i > 0) {
      const MapBlock& before = parse.blocks[i - 1];
      fuzz::Check(before.pos + before.size == block.pos, "blocks with a gap or an overlap", text);
    }
  }
  fuzz::Check(parse.current_pass >= 1, "a pass below 1 was accepted", text);
}

// The sector queries against a plain walk over the blocks.
void CheckQueries(const RescueMap& map, std::string_view text) {
  int unread = 0;
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    const images::SectorState state = map.Sector(lba);
    bool all_read = true, all_untried = true;
    for (const MapBlock& block : map.BlocksIn(drives::SectorPosition(lba), drives::kSectorSize)) {
      all_read = all_read && block.status == images::kFinished;
      all_untried = all_untried && block.status == images::kNonTried;
    }
    fuzz::Check((state == images::SectorState::kRead) == all_read, "Sector() and the blocks differ",
                text);
    fuzz::Check((state == images::SectorState::kNotTried) == all_untried,
                "Sector() and the blocks differ on untried", text);
    fuzz::Check(
        map.All(drives::SectorPosition(lba), drives::kSectorSize, images::kFinished) == all_read,
        "All() and the blocks differ", text);
    unread += !all_read;
  }
  fuzz::Check(map.UnreadSectors() == unread, "UnreadSectors() miscounts", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const images::MapParse parse = images::ParseMap(text);
  if (!parse.ok) {
    fuzz::Check(!parse.reason.empty(), "a refusal without a reason", text);
    return 0;
  }
  CheckBlocks(parse, text);
  if (parse.blocks.front().pos != 0) return 0;

  // Written and read again: the same blocks, adjacent ones of one status
  // merged, and the same status line.
  RescueMap map = RescueMap::FromBlocks(parse.blocks);
  map.current_pos = parse.current_pos;
  map.current_status = parse.current_status;
  map.current_pass = parse.current_pass;
  const std::string written = images::FormatMap(map, {"a heading"});
  const images::MapParse again = images::ParseMap(written);
  fuzz::Check(again.ok, "a written map is refused", written);
  fuzz::Check(again.blocks == map.Blocks(), "a written map reads back other blocks", written);
  fuzz::Check(again.current_pos == parse.current_pos &&
                  again.current_status == parse.current_status &&
                  again.current_pass == parse.current_pass,
              "a written map reads back another status line", written);
  if (map.size() == drives::kDiskBytes) CheckQueries(map, text);
  return 0;
}
