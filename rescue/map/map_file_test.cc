#include "rescue/map/map_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "images/map_format.h"
#include "rescue/report/volume_report.h"
#include "rescue/texts.h"
#include "tests/support/files.h"

namespace rescue {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;
using SectorRun = std::pair<std::uint32_t, std::uint64_t>;

std::vector<SectorRun> RunsOf(const hfs::SectorSet& sectors) {
  return {sectors.runs().begin(), sectors.runs().end()};
}

// The unread sectors as the read-only readers take them, a block at a
// time while the file is read.
hfs::SectorSet ScannedUnread(const std::string& path, ScannedMap& scanned) {
  hfs::SectorSet unread;
  scanned =
      ScanMap(path, true, [&](const images::MapBlock& block) { AddUnreadSectors(block, unread); });
  return unread;
}

std::string MapOf(const std::string& blocks) {
  return "# Mapfile. Created by a test\n0x00000000     ?               1\n" + blocks;
}

// Small maps of every status: the sectors taken straight from the file
// are those of the whole RescueMap loaded, and what each case expects.
TEST(ScanMapTest, GivesTheUnreadSectorsOfTheLoadedMap) {
  struct Case {
    const char* name;
    std::string blocks;
    std::vector<SectorRun> unread;
    std::int64_t read_end;
  };
  const Case cases[] = {
      {"all read", "0 0x1000 +\n", {}, 0x1000},
      {"each unread status its own block, side by side",
       "0 0x200 +\n0x200 0x200 ?\n0x400 0x200 *\n0x600 0x200 /\n0x800 0x200 -\n0xA00 0x600 +\n",
       {{1, 5}},
       0x1000},
      {"runs apart, the last block unread",
       "0 0x400 -\n0x400 0x400 +\n0x800 0x800 ?\n",
       {{0, 2}, {4, 8}},
       0x800},
      {"blocks inside sectors: a sector touched by any unread byte",
       "0 0x100 +\n0x100 1 *\n0x101 0x2FF +\n0x400 0x201 /\n0x601 0x1FF +\n",
       {{0, 1}, {2, 4}},
       0x800},
      {"one sector's blocks of several statuses",
       "0 0x80 ?\n0x80 0x80 -\n0x100 0x100 *\n",
       {{0, 1}},
       0},
      {"every other sector",
       "0 0x200 -\n0x200 0x200 +\n0x400 0x200 -\n0x600 0x200 +\n",
       {{0, 1}, {2, 3}},
       0x800},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "disk.map", MapOf(c.blocks));
    ScannedMap scanned;
    const hfs::SectorSet unread = ScannedUnread(dir / "disk.map", scanned);
    const LoadedMap loaded = LoadMapOfAnySize(dir / "disk.map");
    ASSERT_EQ(scanned.state, LoadedMap::State::kLoaded) << c.name << ": " << scanned.message;
    ASSERT_EQ(loaded.state, LoadedMap::State::kLoaded) << c.name;
    EXPECT_EQ(RunsOf(unread), c.unread) << c.name;
    EXPECT_EQ(unread, UnreadSectorsOf(loaded.map)) << c.name;
    EXPECT_EQ(scanned.size, loaded.map.size()) << c.name;
    EXPECT_EQ(scanned.read_end, c.read_end) << c.name;
    EXPECT_EQ(scanned.read_end, loaded.map.ReadEnd()) << c.name;
  }
}

// A run across an end (a volume's) is cut there, block by block as for
// the whole map; the sector the end falls in is kept.
TEST(ScanMapTest, AnEndCutsTheRunAcrossIt) {
  const images::MapParse parse =
      images::ParseMap(MapOf("0 0x400 +\n0x400 0x1000 -\n0x1400 0x400 ?\n"));
  ASSERT_TRUE(parse.ok);
  const images::RescueMap map = images::RescueMap::FromBlocks(parse.blocks);
  for (const std::int64_t end : {0x400, 0x401, 0x600, 0x1400, 0x1500, 0x10000}) {
    hfs::SectorSet unread;
    for (const images::MapBlock& block : parse.blocks) AddUnreadSectors(block, unread, end);
    EXPECT_EQ(unread, UnreadSectorsOf(map, end)) << end;
  }
  hfs::SectorSet unread;
  for (const images::MapBlock& block : parse.blocks) AddUnreadSectors(block, unread, 0x601);
  EXPECT_EQ(RunsOf(unread), (std::vector<SectorRun>{{2, 4}}));
}

// A map of many blocks, its lines cut by the ends of the pieces the file is
// read in, and its last line without a line end: the same map as its
// text parsed whole, with the heading's records.
TEST(LoadMapTest, AMapOfManyBlocksReadsAsItsWholeText) {
  std::string text =
      "# Mapfile. Created by trakkel-rescue 0.99\n"
      "# Form file: 84 bytes, modified 5.000000007: d.dc42\n"
      "# Files folder: inode 8, modified 5.000000007: disk\n"
      "0x00000000     *               1\n";
  const int blocks = 30000;  // some 700 KB of lines
  const std::int64_t size = drives::kDiskBytes / blocks;
  for (int i = 0; i < blocks; ++i) {
    char line[64];
    const std::int64_t pos = i * size;
    const std::int64_t length = i + 1 < blocks ? size : drives::kDiskBytes - pos;
    std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c%s", static_cast<long long>(pos),
                  static_cast<long long>(length), "+-?*/+"[i % 6], i + 1 < blocks ? "\n" : "");
    text += line;
  }
  TempDir dir;
  WriteFile(dir / "disk.map", text);
  const LoadedMap loaded = LoadMap(dir / "disk.map");
  ASSERT_EQ(loaded.state, LoadedMap::State::kLoaded) << loaded.message;
  const images::MapParse parse = images::ParseMap(text);
  ASSERT_TRUE(parse.ok);
  EXPECT_EQ(loaded.map.Blocks(), images::RescueMap::FromBlocks(parse.blocks).Blocks());
  EXPECT_EQ(loaded.map.current_status, '*');
  EXPECT_EQ(loaded.form, FindFormRecord(text));
  ASSERT_TRUE(loaded.form);
  EXPECT_EQ(loaded.form->name, "d.dc42");
  EXPECT_EQ(loaded.folder, FindFolderRecord(text));
  ASSERT_TRUE(loaded.folder);
  EXPECT_EQ(loaded.folder->name, "disk");

  ScannedMap scanned;
  const hfs::SectorSet unread = ScannedUnread(dir / "disk.map", scanned);
  EXPECT_EQ(unread, UnreadSectorsOf(loaded.map));
}

// A bad map is refused as before, by both readers, with the same message:
// the line counted across the pieces the file is read in; a file too large
// is told as such even when a line before its end is bad.
TEST(LoadMapTest, RefusesABadMapWithItsMessage) {
  const std::string padding(70000, '#');  // one comment line longer than a piece
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"no status line", "# only a heading\n", 0, "it holds no status line"},
      {"no blocks", "0 +\n", 0, "it lists no blocks"},
      {"a bad line after a long one", padding + "\n0 +\n0 0x1000 +\n0x1000 0 -\n", 4,
       "the block has the size 0"},
      {"a gap, on a last line without its end", "0 +\n# a heading\n\n0 0x1000 +\n0x2000 0x1000 -",
       5, "the block begins at 0x00002000, but the one before ends at 0x00001000"},
      {"a status cut by a piece's end",
       "0 +\n" + std::string(65536 - 4 - 6 - 5, ' ') + "0 1 +\n1 2 ++\n", 3,
       "the status '++' is not one of ? * / - +"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "disk.map", c.text);
    const std::string message = NotAMapfile(dir / "disk.map", c.line, c.reason);
    const LoadedMap loaded = LoadMapOfAnySize(dir / "disk.map");
    EXPECT_EQ(loaded.state, LoadedMap::State::kRefused) << c.name;
    EXPECT_EQ(loaded.message, message) << c.name;
    ScannedMap scanned;
    ScannedUnread(dir / "disk.map", scanned);
    EXPECT_EQ(scanned.state, LoadedMap::State::kRefused) << c.name;
    EXPECT_EQ(scanned.message, message) << c.name;
  }

  // Another extent: a diskette's map only for LoadMap and --list.
  WriteFile(dir / "disk.map", MapOf("0 0x1000 +\n"));
  const std::string other = MapOfAnotherExtent(dir / "disk.map", 0, 0x1000);
  EXPECT_EQ(LoadMap(dir / "disk.map").message, other);
  EXPECT_EQ(ScanMap(dir / "disk.map", false, [](const images::MapBlock&) {}).message, other);
  WriteFile(dir / "disk.map", MapOf("0x200 0x1000 +\n"));
  EXPECT_EQ(LoadMapOfAnySize(dir / "disk.map").message,
            MapOfAnotherExtent(dir / "disk.map", 0x200, 0x1200));

  // Larger than any map of a diskette, a bad line early in it.
  std::string large = "0 +\n0 0 +\n" + std::string(64 << 20, '#');
  WriteFile(dir / "disk.map", large);
  large = {};
  EXPECT_EQ(LoadMapOfAnySize(dir / "disk.map").message, MapTooLarge(dir / "disk.map"));
  ScannedMap scanned;
  ScannedUnread(dir / "disk.map", scanned);
  EXPECT_EQ(scanned.message, MapTooLarge(dir / "disk.map"));

  EXPECT_EQ(LoadMap(dir / "missing.map").state, LoadedMap::State::kMissing);
  EXPECT_EQ(ScanMap(dir / "missing.map", true, [](const images::MapBlock&) {}).state,
            LoadedMap::State::kMissing);
}

}  // namespace
}  // namespace rescue
