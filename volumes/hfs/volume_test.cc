/*
 * Runs ParseVolume on disk images built in memory, some of them then spoiled by overwriting bytes
 * or by naming sectors as unread. The tests that expect a volume hand the image, the parsed volume
 * and the list of sample files to ExpectFilesRead. It finds each file by path and rebuilds both
 * forks from the image through the parsed extents, so a wrong extent shows as wrong content.
 * Further checks cover folder records, the placing of catalog nodes and the exact error texts.
 */
#include "volumes/hfs/volume.h"

#include <gtest/gtest.h>

#include "volumes/hfs/test_volumes.h"

namespace hfs {
namespace {

using test::FragVolume;
using test::SampleFile;
using test::SampleVolume;
using test::VolumeMaker;

// Linear search on the full path: the first match wins, null means none. The pointer leads into
// volume.entries, so it holds only while that volume lives unchanged.
const CatalogEntry* Find(const Volume& volume, const std::string& path) {
  for (const CatalogEntry& entry : volume.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

// The fork's content read through its extents, cut to its logical length.
std::string ForkBytes(const std::vector<std::uint8_t>& image, const Volume& volume,
                      const Fork& fork) {
  std::string bytes;
  for (const Extent& extent : fork.extents) {
    // Block 0 lies at sector allocation_start. With allocation_start 4 and 512-byte blocks, block
    // 10 starts at 4 * 512 + 10 * 512 = 7168.
    const std::size_t start = (volume.mdb.allocation_start * kSectorSize) +
                              std::size_t{extent.start_block} * volume.mdb.allocation_block_size;
    const std::size_t size = std::size_t{extent.block_count} * volume.mdb.allocation_block_size;
    bytes.append(reinterpret_cast<const char*>(image.data()) + start, size);
  }
  // Extents cover whole blocks, so the tail of the last one is cut off. Taking the smaller size
  // keeps resize from padding a fork whose extents fall short with zeros, which could hide the
  // shortfall.
  bytes.resize(std::min<std::size_t>(bytes.size(), fork.logical_length));
  return bytes;
}

void ExpectFilesRead(const std::vector<std::uint8_t>& image, const Volume& volume,
                     const std::vector<SampleFile>& files) {
  for (const SampleFile& file : files) {
    const CatalogEntry* entry = Find(volume, file.path);
    // A fatal failure here leaves this helper but not the calling test, which goes on with its own
    // checks.
    ASSERT_NE(entry, nullptr) << file.path;
    EXPECT_EQ(entry->kind, CatalogEntry::Kind::kFile) << file.path;
    EXPECT_TRUE(entry->path_complete) << file.path;
    EXPECT_EQ(entry->data.logical_length, file.data.size()) << file.path;
    EXPECT_EQ(entry->resource.logical_length, file.resource.size()) << file.path;
    EXPECT_EQ(entry->data.fault, "") << file.path;
    EXPECT_EQ(entry->resource.fault, "") << file.path;
    // Comparing inside EXPECT_TRUE makes a mismatch print the path rather than the whole fork.
    EXPECT_TRUE(ForkBytes(image, volume, entry->data) == file.data) << file.path;
    EXPECT_TRUE(ForkBytes(image, volume, entry->resource) == file.resource) << file.path;
  }
}

std::size_t FileCount(const Volume& volume) {
  return static_cast<std::size_t>(
      std::count_if(volume.entries.begin(), volume.entries.end(),
                    [](const CatalogEntry& e) { return e.kind == CatalogEntry::Kind::kFile; }));
}

TEST(VolumeTest, ReadsEveryFileAndFolderOfARealVolume) {
  VolumeMaker maker;
  const SampleVolume sample = test::MakeSampleVolume(maker);
  // A failed assertion inside the maker does not end this test by itself; without this line a
  // half-built image would be parsed and the parser blamed.
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume) << parsed.error;
  const Volume& volume = *parsed.volume;
  EXPECT_EQ(volume.mdb.name, "Sample Disk");
  EXPECT_EQ(volume.name, "Sample Disk");
  EXPECT_EQ(volume.mdb_sector, 2u);
  EXPECT_EQ(volume.mdb.allocation_block_size, 512u);
  EXPECT_EQ(volume.mdb.allocation_start, 4u);
  // The numbers fit together: the blocks fill sectors 4 to 2877 (4 + 2874 = 2878), which leaves
  // 2878 for the alternate MDB and 2879 as the last of 2880.
  EXPECT_EQ(volume.mdb.allocation_block_count, 2874u);
  EXPECT_EQ(volume.sector_count, 2880u);
  // The message is evaluated only when the check fails, and then problems has a first element to
  // print.
  EXPECT_TRUE(volume.problems.empty()) << volume.problems[0].text;
  EXPECT_TRUE(volume.catalog_gaps.empty());

  ExpectFilesRead(sample.image, volume, sample.files);
  EXPECT_EQ(FileCount(volume), sample.files.size());
  const CatalogEntry* both = Find(volume, "Sample Disk:Docs:Both");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(std::string(both->type.begin(), both->type.end()), "TEXT");
  EXPECT_EQ(std::string(both->creator.begin(), both->creator.end()), "ttxt");
  // Two blocks of 512 bytes, however much of them the logical length uses.
  EXPECT_EQ(both->resource.physical_length, 1024u);

  // The folders, each with its path and the number of entries it holds.
  const struct {
    const char* path;
    std::uint16_t valence;
  } folders[] = {{"Sample Disk", 6},
                 {"Sample Disk:Docs", 4},
                 {"Sample Disk:Docs:Letters", 1},
                 {"Sample Disk:Docs:Empty Folder", 0}};
  for (const auto& folder : folders) {
    const CatalogEntry* entry = Find(volume, folder.path);
    ASSERT_NE(entry, nullptr) << folder.path;
    EXPECT_EQ(entry->kind, CatalogEntry::Kind::kFolder);
    EXPECT_EQ(entry->valence, folder.valence) << folder.path;
    EXPECT_EQ(volume.FolderPath(entry->id), folder.path);
  }
  EXPECT_EQ(volume.entries.size(), sample.files.size() + 4);
}

// A fragmented file keeps most of its extents in the extents overflow
// tree; the catalog itself grew into extents of its own there.
TEST(VolumeTest, FollowsExtentsIntoTheOverflowTree) {
  VolumeMaker maker;
  const FragVolume frag = test::MakeFragVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(frag.image, {});
  ASSERT_TRUE(parsed.volume) << parsed.error;
  const Volume& volume = *parsed.volume;
  EXPECT_TRUE(volume.problems.empty()) << volume.problems[0].text;
  EXPECT_TRUE(volume.catalog_gaps.empty());
  ExpectFilesRead(frag.image, volume, frag.files);
  EXPECT_EQ(FileCount(volume), frag.files.size());

  const CatalogEntry* big = Find(volume, "Frag:BigFrag");
  ASSERT_NE(big, nullptr);
  EXPECT_GT(big->data.extents.size(), 3u);  // 2-block holes: 40 extents
  const CatalogEntry* big3 = Find(volume, "Frag:Big3");
  ASSERT_NE(big3, nullptr);
  EXPECT_GT(big3->data.extents.size(), 100u);
  // Every catalog node is placed, though the MDB holds only three extents.
  EXPECT_EQ(volume.catalog_file.node_offsets.size(), volume.catalog_file.node_count);
  EXPECT_GT(volume.catalog_file.node_count, 3u * 22u);
  // Counts stretches of nodes that lie end to end; a node that does not start right after its
  // predecessor opens a new one. Extents that happen to touch merge into one run, so more than
  // three runs prove that extents beyond the MDB's three were used.
  std::size_t runs = 1;
  for (std::size_t n = 1; n < volume.catalog_file.node_offsets.size(); ++n) {
    if (volume.catalog_file.node_offsets[n] != volume.catalog_file.node_offsets[n - 1] + kNodeSize)
      ++runs;
  }
  EXPECT_GT(runs, 3u);
}

// Larger volumes have allocation blocks of several sectors.
TEST(VolumeTest, ReadsAVolumeWithBlocksOfTwoSectors) {
  VolumeMaker maker;
  // 40 MiB is 81920 sectors, more than a 16-bit block count can number, so blocks must span two
  // sectors: at most 40960 blocks of 1024 bytes.
  const SampleVolume sample = test::MakeSampleVolume(maker, 40 * 1024 * 1024);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume) << parsed.error;
  EXPECT_EQ(parsed.volume->mdb.allocation_block_size, 1024u);
  EXPECT_TRUE(parsed.volume->problems.empty());
  ExpectFilesRead(sample.image, *parsed.volume, sample.files);
}

TEST(VolumeTest, SaysWhenThereIsNoHfsVolume) {
  VolumeMaker maker;
  const SampleVolume sample = test::MakeSampleVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  std::vector<std::uint8_t> zeros(drives::kDiskBytes, 0);
  std::vector<std::uint8_t> no_alternate = sample.image;
  std::fill_n(no_alternate.begin() + 2878 * 512, 512, 0);
  std::vector<std::uint8_t> block_size_0 = sample.image;
  // The four bytes at offset 20 of the MDB hold the allocation block size.
  std::fill_n(block_size_0.begin() + 1024 + 20, 4, 0);
  const struct {
    const std::vector<std::uint8_t>* image;
    SectorSet unread;
    const char* error;
  } cases[] = {
      {&zeros, {}, "not an HFS volume: no HFS signature at byte 1024 (found 0x0000)"},
      {&sample.image,
       {2, 2878},
       "not an HFS volume: its master directory block (sector 2) is unread, and so is the "
       "alternate (sector 2878)"},
      {&no_alternate,
       {2},
       "not an HFS volume: its master directory block (sector 2) is unread, and the alternate "
       "(sector 2878) has no HFS signature"},
      {&block_size_0,
       {},
       "damaged HFS volume: its allocation block size 0 is not a multiple of 512"},
  };
  for (const auto& c : cases) {
    const ParsedVolume parsed = ParseVolume(*c.image, c.unread);
    EXPECT_FALSE(parsed.volume);
    EXPECT_EQ(parsed.error, c.error);
  }
  // Three sectors: the image ends right after the place of the MDB.
  const std::vector<std::uint8_t> tiny(1536, 0);
  EXPECT_EQ(ParseVolume(tiny, {}).error,
            "not an HFS volume: the image of 1536 bytes is too small to hold one");
}

// With sector 2 unread the alternate MDB stands in: every file is found.
TEST(VolumeTest, ReadsThroughTheAlternateMdbWhenTheMdbIsUnread) {
  VolumeMaker maker;
  SampleVolume sample = test::MakeSampleVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  std::fill_n(sample.image.begin() + 1024, 512, 'X');  // what a rescue leaves there
  const ParsedVolume parsed = ParseVolume(sample.image, {2});
  ASSERT_TRUE(parsed.volume) << parsed.error;
  // 2880 - 2. This field is what tells a caller that the alternate was used, as the problems stay
  // empty.
  EXPECT_EQ(parsed.volume->mdb_sector, 2878u);
  EXPECT_TRUE(parsed.volume->problems.empty());
  ExpectFilesRead(sample.image, *parsed.volume, sample.files);
}

}  // namespace
}  // namespace hfs
