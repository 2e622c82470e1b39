#include "volumes/hfs/damage_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "volumes/hfs/sector_owner.h"
#include "volumes/hfs/test_volumes.h"

namespace hfs {
namespace {

using test::VolumeMaker;

// What a rescue leaves in a sector it could not read.
void MarkUnread(std::vector<std::uint8_t>& image, const SectorSet& unread) {
  for (const std::uint32_t sector : unread) {
    std::fill_n(image.begin() + sector * 512, 512, static_cast<std::uint8_t>('?'));
  }
}

std::vector<std::string> Report(std::vector<std::uint8_t> image, const SectorSet& unread) {
  MarkUnread(image, unread);
  return DamageReport(ParseVolume(image, unread), unread);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The sector holding the piece of `content` at `offset`, found by search.
std::uint32_t SectorOf(const std::vector<std::uint8_t>& image, const std::string& content,
                       std::size_t offset) {
  const long sector = test::FindSector(image, content.substr(offset, 512));
  EXPECT_GT(sector, 0);
  return static_cast<std::uint32_t>(sector);
}

const test::SampleFile& FileNamed(const std::vector<test::SampleFile>& files,
                                  const std::string& path) {
  return *std::find_if(files.begin(), files.end(),
                       [&](const test::SampleFile& f) { return f.path == path; });
}

// The sector of the one leaf in use that holds `key`. Freed nodes keep
// their old bytes (hfsutils doesn't clear them), so the search may find
// the key in several sectors; the one in use is the one the volume reaches.
std::uint32_t LeafWith(const std::vector<std::uint8_t>& image, const Volume& volume,
                       const std::string& key) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t s = 0; s < 2880; ++s) {
    const auto* bytes = image.data() + s * 512;
    const std::string_view sector(reinterpret_cast<const char*>(bytes), 512);
    if (bytes[8] != 0xFF || sector.find(key) == std::string_view::npos) continue;
    const std::vector<SectorOwner> owners = OwnersOf(volume, s);
    if (owners.size() == 1 && owners[0].role == NodeRole::kLeaf) found.push_back(s);
  }
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? 0 : found[0];
}

class DamageReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_ = test::MakeSampleVolume(maker_);
    ASSERT_FALSE(HasFailure());
  }
  const std::string& Data(const std::string& path) { return FileNamed(sample_.files, path).data; }
  const std::string& Resource(const std::string& path) {
    return FileNamed(sample_.files, path).resource;
  }

  VolumeMaker maker_;
  test::SampleVolume sample_;
};

// Sectors whose place in the files is found by searching the image: the
// report names each, merges adjacent ranges of a fork, and counts the
// files nothing was taken from.
TEST_F(DamageReportTest, NamesTheFilesForksAndBytesOnUnreadSectors) {
  const auto& image = sample_.image;
  const std::uint32_t even = SectorOf(image, Data("Sample Disk:Even"), 0);
  const std::uint32_t deep2 = SectorOf(image, Data("Sample Disk:Docs:Letters:Deep File"), 1024);
  const std::uint32_t deep3 = SectorOf(image, Data("Sample Disk:Docs:Letters:Deep File"), 1536);
  const std::uint32_t both_data = SectorOf(image, Data("Sample Disk:Docs:Both"), 1024);
  const std::uint32_t both_rsrc = SectorOf(image, Resource("Sample Disk:Docs:Both"), 512);
  const std::uint32_t big10 = SectorOf(image, Data("Sample Disk:Big"), 5120);
  const std::uint32_t big12 = SectorOf(image, Data("Sample Disk:Big"), 6144);
  std::map<std::uint32_t, std::string> sectors = {
      {0, "boot blocks"},
      {2877, "free space (block 2873)"},
      {2879, "last sector, unused"},
      {even, "data fork bytes 0-511 of Sample Disk:Even"},
      {deep2, "data fork bytes 1024-1535 of Sample Disk:Docs:Letters:Deep File"},
      {deep3, "data fork bytes 1536-2047 of Sample Disk:Docs:Letters:Deep File"},
      {both_data, "data fork bytes 1024-1499, slack 1500-1535 of Sample Disk:Docs:Both"},
      {both_rsrc, "resource fork bytes 512-699, slack 700-1023 of Sample Disk:Docs:Both"},
      {big10, "data fork bytes 5120-5631 of Sample Disk:Big"},
      {big12, "data fork bytes 6144-6655 of Sample Disk:Big"},
  };
  SectorSet unread;
  std::string expected;
  for (const auto& [sector, owner] : sectors) {
    unread.insert(sector);
    expected += "sector " + std::to_string(sector) + ": " + owner + "\n";
  }
  // Catalog order: the root's files by name, then those of Docs, then of
  // Docs:Letters.
  expected +=
      "damaged: data fork bytes 5120-5631, 6144-6655 of Sample Disk:Big\n"
      "damaged: data fork bytes 0-511 of Sample Disk:Even\n"
      "damaged: data fork bytes 1024-1499; resource fork bytes 512-699 of Sample Disk:Docs:Both\n"
      "damaged: data fork bytes 1024-2047 of Sample Disk:Docs:Letters:Deep File\n"
      "intact files: 4 of 8\n";
  EXPECT_EQ(Lines(Report(image, unread)), expected);
  EXPECT_EQ(Lines(Report(image, {})), "intact files: 8 of 8\n");
}

TEST_F(DamageReportTest, AnUnreadBitmapLeavesFreeSpaceUnknown) {
  EXPECT_EQ(Lines(Report(sample_.image, {3, 2877})),
            "sector 3: volume bitmap\n"
            "sector 2877: block 2873, no known owner (its bitmap sector is unread)\n"
            "intact files: 8 of 8\n");
}

// The catalog of the sample volume: an index node (its root) over five
// leaves.
TEST_F(DamageReportTest, SaysWhatMayBeMissingAroundLostCatalogLeaves) {
  const auto& image = sample_.image;
  const test::VolumeLayout layout = test::LocateVolume(image);
  const std::uint32_t catalog = layout.catalog;
  const std::uint32_t root = layout.root;
  ASSERT_EQ(layout.depth, 2u);
  const std::vector<std::uint32_t>& leaves = layout.leaves;
  ASSERT_EQ(leaves.size(), 5u);
  auto sector = [&](std::uint32_t node) { return catalog + node; };
  auto line = [&](std::uint32_t node, const std::string& role) {
    return "sector " + std::to_string(sector(node)) + ": catalog node " + std::to_string(node) +
           " (" + role + ")\n";
  };
  auto unreadable = [&](std::uint32_t node) {
    return "catalog unreadable at node " + std::to_string(node) + ": it lies on unread sector " +
           std::to_string(sector(node)) + "\n";
  };

  // The root lost: the leaves are followed through their links, nothing lost.
  EXPECT_EQ(Lines(Report(image, {sector(root)})),
            line(root, "index") + "intact files: 8 of 8\n" + unreadable(root));

  // The first two leaves (in key order) lost: one gap, the root folder's
  // first entries up to the first key read after it.
  EXPECT_EQ(Lines(Report(image, {sector(leaves[0]), sector(leaves[1])})),
            line(std::min(leaves[0], leaves[1]), "leaf") +
                line(std::max(leaves[0], leaves[1]), "leaf") + "intact files: 5 of 5\n" +
                unreadable(leaves[0]) + unreadable(leaves[1]) +
                "may be missing: entries before \"Odd\" in Sample Disk\n");

  // The first and the third: a gap in the root folder, and one from the
  // root folder to Docs (folder 20, whose record and thread are lost), with
  // the entries of any folder with an ID between. Of the files, Odd (17)
  // and Over (19) are gone with them.
  ASSERT_LT(leaves[0], leaves[2]);
  EXPECT_EQ(Lines(Report(image, {sector(leaves[0]), sector(leaves[2])})),
            line(leaves[0], "leaf") + line(leaves[2], "leaf") + "intact files: 4 of 4\n" +
                unreadable(leaves[0]) + unreadable(leaves[2]) +
                "may be missing: entries before \"Empty\" in Sample Disk\n"
                "may be missing: entries after \"Even\" in Sample Disk\n"
                "may be missing: entries of folders not found, with IDs in 17-19\n"
                "may be missing: entries before \"Empty Folder\" in <unknown folder 20>\n");

  // The header node lost: the leaf chain, rebuilt from the leaves that link
  // to each other both ways, gives every file back.
  EXPECT_EQ(Lines(Report(image, {sector(0)})),
            line(0, "header") + "intact files: 8 of 8\n" + unreadable(0) +
                "catalog leaf chain rebuilt without its header node: 5 leaf nodes that link to "
                "each other both ways, in 1 piece\n");
}

// In the fragmented volume the root folder's files fill some 200 leaves.
// One lost leaf takes a run of them: exactly those between the two names
// the report gives, and their blocks then have no known owner.
TEST(DamageReportFragTest, ALostLeafTakesTheFilesBetweenItsNeighbours) {
  VolumeMaker maker;
  test::FragVolume frag = test::MakeFragVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume whole = ParseVolume(frag.image, {});
  ASSERT_TRUE(whole.volume);
  // The leaf with the key of f0501: reserved, parent 2, the name.
  const std::string key = std::string("\x00\x00\x00\x00\x02\x05", 6) + "f0501";
  const std::uint32_t leaf_sector = LeafWith(frag.image, *whole.volume, key);
  ASSERT_GT(leaf_sector, 0u);
  const std::uint32_t f0501 = SectorOf(frag.image, FileNamed(frag.files, "Frag:f0501").data, 0);
  const std::vector<std::string> lines = Report(frag.image, {leaf_sector, f0501});
  ASSERT_EQ(lines.size(), 5u) << Lines(lines);
  // The node and the block, as the whole volume has them.
  const std::string node = std::to_string(OwnersOf(*whole.volume, leaf_sector)[0].node);
  const std::string block = std::to_string(OwnersOf(*whole.volume, f0501)[0].block);
  EXPECT_EQ(lines[0],
            "sector " + std::to_string(leaf_sector) + ": catalog node " + node + " (leaf)");
  EXPECT_EQ(lines[1],
            "sector " + std::to_string(f0501) + ": allocated block " + block + ", no known owner");
  EXPECT_EQ(lines[3], "catalog unreadable at node " + node + ": it lies on unread sector " +
                          std::to_string(leaf_sector));
  // may be missing: entries after "fNNNN" and before "fNNNN" in Frag
  const std::string& gap = lines[4];
  const std::string lead = "may be missing: entries after \"";
  ASSERT_EQ(gap.size(), lead.size() + 33) << gap;
  const std::string after = gap.substr(lead.size(), 5);
  const std::string before = gap.substr(lead.size() + 19, 5);
  EXPECT_EQ(gap, lead + after + "\" and before \"" + before + "\" in Frag");
  EXPECT_LT(after, "f0501");
  EXPECT_GT(before, "f0501");
  std::vector<std::uint8_t> image = frag.image;
  MarkUnread(image, {leaf_sector, f0501});
  const ParsedVolume parsed = ParseVolume(image, {leaf_sector, f0501});
  ASSERT_TRUE(parsed.volume);
  std::size_t missing = 0;
  for (const test::SampleFile& file : frag.files) {
    const std::string name = file.path.substr(5);
    const bool listed = std::any_of(parsed.volume->entries.begin(), parsed.volume->entries.end(),
                                    [&](const CatalogEntry& e) { return e.path == file.path; });
    const bool in_gap = name > after && name < before;
    EXPECT_NE(listed, in_gap) << file.path;
    missing += in_gap;
  }
  EXPECT_GT(missing, 0u);
  EXPECT_EQ(lines[2], "intact files: " + std::to_string(frag.files.size() - missing) + " of " +
                          std::to_string(frag.files.size() - missing));
}

// A lost leaf of the extents tree takes the overflow extents it held:
// BigFrag's content beyond its three catalog extents (2 blocks each) has
// no known place.
TEST(DamageReportFragTest, ALostExtentsLeafLeavesForksUnplaced) {
  VolumeMaker maker;
  test::FragVolume frag = test::MakeFragVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume whole = ParseVolume(frag.image, {});
  ASSERT_TRUE(whole.volume);
  std::uint32_t id = 0;
  for (const CatalogEntry& entry : whole.volume->entries) {
    if (entry.path == "Frag:BigFrag") id = entry.id;
  }
  // The extents leaf with the key (data fork, BigFrag, block 6).
  const std::string key = {7,
                           0,
                           static_cast<char>(id >> 24),
                           static_cast<char>(id >> 16),
                           static_cast<char>(id >> 8),
                           static_cast<char>(id),
                           0,
                           6};
  const std::uint32_t leaf_sector = LeafWith(frag.image, *whole.volume, key);
  ASSERT_GT(leaf_sector, 0u);
  const std::vector<std::string> lines = Report(frag.image, {leaf_sector});
  const std::string text = Lines(lines);
  EXPECT_NE(text.find("unplaced: data fork bytes 3072-39999 of Frag:BigFrag\n"), std::string::npos)
      << text;
  const std::string node = std::to_string(OwnersOf(*whole.volume, leaf_sector)[0].node);
  EXPECT_EQ(lines[0],
            "sector " + std::to_string(leaf_sector) + ": extents tree node " + node + " (leaf)");
  EXPECT_NE(text.find("\nextents tree unreadable at node " + node + ": it lies on unread sector " +
                      std::to_string(leaf_sector) + "\n"),
            std::string::npos)
      << text;
}

TEST(DamageReportNoVolumeTest, GivesTheParseErrorAlone) {
  const std::vector<std::uint8_t> zeros(drives::kDiskBytes, 0);
  EXPECT_EQ(
      DamageReport(ParseVolume(zeros, {5}), {5}),
      std::vector<std::string>{"not an HFS volume: no HFS signature at byte 1024 (found 0x0000)"});
}

}  // namespace
}  // namespace hfs
