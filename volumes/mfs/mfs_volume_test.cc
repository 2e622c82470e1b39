/*
 * Runs ReadVolume on a real 400K disk cut out of a fixture file, and on made-up images that it
 * must refuse. MfsFixtureTest holds the disk and skips its tests when it can't be had. One test
 * reads the disk intact and checks its files against known values and against each other. The next
 * spoils a fresh copy for each case, through the block map, the MDB or the unread set, and
 * compares the reported problems with the expected ones.
 */
#include "volumes/mfs/mfs_volume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mfs {
namespace {

using Image = std::vector<std::uint8_t>;

// The 400K disk inside the fixture: a MacBinary II header (128 bytes), then
// the DiskCopy 4.2 header (84), then the disk (images' DetectImage test
// checks this place).
Image FixtureDisk() {
  std::ifstream in(TRAKKEL_FIXTURES_DIR "/mac-volumes/mfs-400k-user-group-disk.bin",
                   std::ios::binary);
  const Image file{std::istreambuf_iterator<char>(in), {}};
  // 212 is 128 + 84, the two headers; 409600 is 800 sectors of 512 bytes. A file that is absent or
  // too short gives an empty image, on which SetUp skips the test.
  if (file.size() < 212 + 409600) return {};
  return Image(file.begin() + 212, file.begin() + 212 + 409600);
}

std::string Text(const std::array<std::uint8_t, 16>& finder_info, std::size_t at) {
  return std::string(finder_info.begin() + at, finder_info.begin() + at + 4);
}

// The fork's bytes, read from the disk through its extents.
std::string ForkBytes(const Image& disk, const volumes::ForkPlace& fork) {
  // No trimming is needed here, as the reader cuts the last extent to the fork's length.
  std::string bytes;
  for (const volumes::ByteExtent& extent : fork.extents) {
    bytes.append(disk.begin() + extent.offset, disk.begin() + extent.offset + extent.length);
  }
  return bytes;
}

std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  // The cast to an unsigned byte comes first because char may be signed, and a byte such as 0x80
  // would then spread ones over the higher bits.
  return std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8 |
         static_cast<std::uint8_t>(bytes[at + 3]);
}

class MfsFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = FixtureDisk();
    if (disk_.empty()) GTEST_SKIP() << "fixture not found in " TRAKKEL_FIXTURES_DIR;
  }
  Image disk_;
};

TEST_F(MfsFixtureTest, ListsEveryFileFlatWithItsFinderInfoAndForks) {
  const ReadResult read = ReadVolume(disk_, {});
  ASSERT_TRUE(read.tree) << read.error;
  const volumes::FileTree& tree = *read.tree;
  EXPECT_EQ(tree.file_system, "MFS");
  EXPECT_EQ(tree.volume_name, "MCUS' Free Software Disk");
  EXPECT_EQ(tree.size, 409600u);
  EXPECT_TRUE(tree.problems.empty()) << tree.problems[0];
  ASSERT_EQ(tree.entries.size(), 20u);  // the root and 19 files
  EXPECT_EQ(tree.entries[0].kind, volumes::FileEntry::Kind::kFolder);
  EXPECT_EQ(tree.entries[0].path, std::vector<std::string>{"MCUS' Free Software Disk"});

  // name: type, creator, data length, resource length (as the directory
  // sectors hold them, read by eye from a hex dump)
  struct Expected {
    std::string type, creator;
    std::uint64_t data, resource;
  };
  // Eight of the 19 files. Names are raw Mac Roman bytes, so the key with 0xAA has to match that
  // very byte.
  const std::map<std::string, Expected> expected = {
      {"DeskTop", {"FNDR", "ERIK", 0, 14881}},
      {"Tiger (MCUS #7)", {"PNTG", "MPNT", 24064, 0}},
      {"MacFractal", {"APPL", "MacF", 0, 9666}},
      {"Camera (MCUS #26)", {"APPL", "CAM ", 4164, 47036}},
      {"ThrowPaint\xaa (MCUS #30)", {"APPL", "THRW", 0, 6093}},
      {"IconMaker.help", {"TEXT", "MACA", 5921, 0}},
      {"double click read first", {"APPL", "LETR", 263, 10455}},
      {"Christmas (MCUS #10)", {"PNTG", "MPNT", 16896, 0}},
  };
  std::size_t matched = 0;
  // Declared outside the loop so that an overlap between two different files shows too.
  std::set<std::uint64_t> sectors_used;
  for (std::size_t i = 1; i < tree.entries.size(); ++i) {
    const volumes::FileEntry& file = tree.entries[i];
    ASSERT_EQ(file.path.size(), 2u);
    SCOPED_TRACE(file.path[1]);
    EXPECT_TRUE(file.data.complete && file.resource.complete);
    if (auto it = expected.find(file.path[1]); it != expected.end()) {
      ++matched;
      EXPECT_EQ(Text(file.finder_info, 0), it->second.type);
      EXPECT_EQ(Text(file.finder_info, 4), it->second.creator);
      EXPECT_EQ(file.data.length, it->second.data);
      EXPECT_EQ(file.resource.length, it->second.resource);
    }
    // A resource fork that the chain gives whole is consistent in itself:
    // its header's data and map lie end to end and end at its length.
    const std::string resource = ForkBytes(disk_, file.resource);
    ASSERT_EQ(resource.size(), file.resource.length);
    if (!resource.empty()) {
      ASSERT_GE(resource.size(), 16u);
      // The header holds data offset, map offset, data length and map length, 32 bits each. With
      // 256, 1256, 1000 and 50, the data ends at 1256 where the map starts, and the map ends at
      // 1306, the fork's size.
      EXPECT_EQ(Be32(resource, 0) + Be32(resource, 8), Be32(resource, 4));
      EXPECT_EQ(Be32(resource, 4) + Be32(resource, 12), resource.size());
    }
    // No sector belongs to two forks.
    for (const volumes::ForkPlace* fork : {&file.data, &file.resource}) {
      for (const volumes::ByteExtent& extent : fork->extents) {
        // Blocks start on sector boundaries, so steps of 512 visit each sector of the extent once,
        // a partly used last one included. insert gives false for a sector already taken.
        for (std::uint64_t at = extent.offset; at < extent.offset + extent.length; at += 512) {
          EXPECT_TRUE(sectors_used.insert(at / 512).second) << "sector " << at / 512;
        }
      }
    }
  }
  // Without this, an expected name that the directory lacks would pass unnoticed.
  EXPECT_EQ(matched, expected.size());
  // The DeskTop file is invisible (Finder flags 0x4000); MacPaint documents
  // start with their version 2; the help text is text.
  for (const volumes::FileEntry& file : tree.entries) {
    if (file.path.back() == "DeskTop") {
      // Byte 8 is the high byte of the Finder flags, which follow four bytes each of type and
      // creator.
      EXPECT_EQ(file.finder_info[8], 0x40);
    }
    if (Text(file.finder_info, 0) == "PNTG") {
      EXPECT_EQ(Be32(ForkBytes(disk_, file.data), 0), 2u) << file.path.back();
    }
    if (file.path.back() == "IconMaker.help") {
      const std::string text = ForkBytes(disk_, file.data);
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        return c == '\r' || c == '\t' || static_cast<unsigned char>(c) >= 0x20;
      }));
    }
  }
}

// Packs one 12-bit entry the way the reader unpacks it, keeping the neighbour's half of the shared
// byte; `value` must stay below 4096. Block 3 set to 4000 (0xFA0) has k = 1: the low half of map
// byte 1 becomes F and byte 2 becomes A0.
void SetMapEntry(Image& disk, std::uint32_t block, std::uint16_t value) {
  const std::size_t k = block - 2;
  std::uint8_t* at = &disk[1024 + 64 + k * 3 / 2];
  if (k % 2 == 0) {
    at[0] = static_cast<std::uint8_t>(value >> 4);
    at[1] = static_cast<std::uint8_t>((at[1] & 0x0F) | (value & 0x0F) << 4);
  } else {
    at[0] = static_cast<std::uint8_t>((at[0] & 0xF0) | value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
  }
}

// The DeskTop file's resource fork starts at block 2 and runs on to 3, 4,
// 5 and 95; it is the first entry of directory sector 4.
TEST_F(MfsFixtureTest, DamageLeavesForksIncompleteAndIsSaidNeverACrash) {
  // `damage` changes a copy of the disk or the set of unread sectors. `files` leaves out the root,
  // and `problems` is in the order of reporting.
  struct Case {
    const char* what;
    std::function<void(Image&, hfs::SectorSet&)> damage;
    std::vector<std::string> problems;
    std::size_t files;
    // The block map's entries on an unread sector: the forks whose chains
    // need them are incomplete, said in a line each after `problems`.
    bool map_lost = false;
  };
  // Blocks are 1024 bytes here, so a chain that ends at block 3 has placed 2 * 1024 = 2048 bytes.
  // Sector 5 takes 7 of the 19 files with it, without a complaint about the count, since the
  // reader compares counts only when the whole directory was read. Losing sector 2 also loses the
  // first part of the block map, hence map_lost in that case.
  const std::vector<Case> cases = {
      {"a chain that loops",
       [](Image& d, hfs::SectorSet&) { SetMapEntry(d, 4, 2); },
       {"directory sector 4: the resource fork of 'DeskTop' is incomplete: its block chain "
        "comes back to block 2"},
       19},
      {"a block out of range",
       [](Image& d, hfs::SectorSet&) { SetMapEntry(d, 3, 4000); },
       {"directory sector 4: the resource fork of 'DeskTop' is incomplete: its block chain names "
        "block 4000, outside the volume's blocks 2 to 392"},
       19},
      {"a chain that ends early",
       [](Image& d, hfs::SectorSet&) { SetMapEntry(d, 3, 1); },
       {"directory sector 4: the resource fork of 'DeskTop' is incomplete: its block chain ends "
        "after 2048 of its 14881 bytes"},
       19},
      {"a free block in a chain",
       [](Image& d, hfs::SectorSet&) { SetMapEntry(d, 3, 0); },
       {"directory sector 4: the resource fork of 'DeskTop' is incomplete: its block chain runs "
        "into block 3, whose map entry says it is free"},
       19},
      {"an unread directory sector",
       [](Image&, hfs::SectorSet& u) { u.insert(5); },
       {"directory sector 5 unreadable: the files listed there are missing (it lies on unread "
        "sector 5)"},
       12},
      {"an unread map sector", [](Image&, hfs::SectorSet& u) { u.insert(3); }, {}, 19, true},
      {"an unread MDB",
       [](Image&, hfs::SectorSet& u) { u.insert(2); },
       {"master directory block unreadable (it lies on unread sector 2): read through its copy "
        "in sector 798, which may be older than the volume; its file count and block map are "
        "not used"},
       19,
       true},
      {"an absurd file count and block count",
       [](Image& d, hfs::SectorSet&) {
         d[1024 + 12] = d[1024 + 13] = 0xFF;
         d[1024 + 18] = d[1024 + 19] = 0xFF;
       },
       {"master directory block: 65535 allocation blocks, of which only 392 fit in the volume "
        "and its block map",
        "master directory block: it counts 65535 files, the directory holds 19"},
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image disk = disk_;
    hfs::SectorSet unread;
    c.damage(disk, unread);
    // '?' is 0x3F, with bit 7 clear: a reader that ignored the unread set would take such a
    // directory sector for an empty one instead of calling it unreadable.
    for (const std::uint32_t sector : unread) std::fill_n(disk.begin() + sector * 512, 512, '?');
    const ReadResult read = ReadVolume(disk, unread);
    ASSERT_TRUE(read.tree) << read.error;
    EXPECT_EQ(read.tree->entries.size(), c.files + 1);
    std::vector<std::string> problems = read.tree->problems;
    if (c.map_lost) {
      // The extra lines must exist, or the loop below would check nothing.
      ASSERT_GT(problems.size(), c.problems.size());
      for (std::size_t i = c.problems.size(); i < problems.size(); ++i) {
        EXPECT_NE(problems[i].find("the block map's entry of block "), std::string::npos)
            << problems[i];
      }
      problems.resize(c.problems.size());
    }
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(MfsVolume, RefusesWhatIsNoMfsVolume) {
  // The place of the copy near the end is zero as well; the error keeps the reason found for the
  // first MDB.
  Image zeros(409600, 0);
  EXPECT_EQ(ReadVolume(zeros, {}).error, "not an MFS volume: no MFS signature at byte 1024");
  Image unread_everywhere(409600, '?');
  hfs::SectorSet all;
  for (std::uint32_t s = 0; s < 800; ++s) all.insert(s);
  EXPECT_EQ(ReadVolume(unread_everywhere, all).error,
            "not an MFS volume: it lies on unread sector 2");
  // 600 bytes end before the MDB at 1024, and are too few for the copy to be tried.
  EXPECT_EQ(ReadVolume(Image(600, 0), {}).error,
            "not an MFS volume: it lies beyond the end of the image");
}

}  // namespace
}  // namespace mfs
