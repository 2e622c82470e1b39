#include "volumes/hfs/sector_owner.h"

#include <gtest/gtest.h>

#include "volumes/hfs/test_volumes.h"

namespace hfs {
namespace {

using test::SampleFile;
using test::VolumeMaker;
using Kind = SectorOwner::Kind;

// Where each 512-byte piece of every fork lies is found by searching the
// image for its bytes, not by our walk; the owner of that sector must name
// exactly that file, fork and byte range, the rest of the sector slack.
void ExpectPiecesOwned(const std::vector<std::uint8_t>& image, const Volume& volume,
                       const std::vector<SampleFile>& files) {
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  for (const SampleFile& file : files) {
    for (const ForkKind fork : {ForkKind::kData, ForkKind::kResource}) {
      const std::string& content = fork == ForkKind::kData ? file.data : file.resource;
      for (std::size_t offset = 0; offset < content.size(); offset += kSectorSize) {
        const std::string piece = content.substr(offset, kSectorSize);
        if (piece.size() < 16) continue;  // too short to be found for sure
        const long sector = test::FindSector(image, piece);
        ASSERT_GE(sector, 0) << file.path << " at " << offset;
        const std::vector<SectorOwner> owners =
            OwnersOf(volume, static_cast<std::uint32_t>(sector));
        ASSERT_EQ(owners.size(), 1u);
        const SectorOwner& owner = owners[0];
        ASSERT_EQ(owner.kind, Kind::kFork) << file.path << " at " << offset;
        EXPECT_EQ(volume.entries[owner.entry].path, file.path);
        EXPECT_EQ(owner.fork, fork) << file.path;
        EXPECT_EQ(owner.fork_offset, offset) << file.path;
        EXPECT_EQ(owner.data_bytes, piece.size()) << file.path;
        EXPECT_EQ(owner.slack_bytes, kSectorSize - piece.size()) << file.path;
        EXPECT_EQ(owner.block, (sector - volume.mdb.allocation_start) * kSectorSize / block_size);
      }
    }
  }
}

TEST(SectorOwnerTest, NamesTheFileForkAndBytesOfEverySectorOfAFile) {
  VolumeMaker maker;
  const test::SampleVolume sample = test::MakeSampleVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume);
  ExpectPiecesOwned(sample.image, *parsed.volume, sample.files);
}

TEST(SectorOwnerTest, NamesTheOwnersOfAFragmentedVolume) {
  VolumeMaker maker;
  const test::FragVolume frag = test::MakeFragVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(frag.image, {});
  ASSERT_TRUE(parsed.volume);
  ExpectPiecesOwned(frag.image, *parsed.volume, frag.files);
  // The deleted files' bytes stay on the disk where nothing overwrote them:
  // there they lie in free space.
  std::size_t seen = 0;
  for (const std::string& content : frag.deleted) {
    const long sector = test::FindSector(frag.image, content.substr(0, kSectorSize));
    if (sector < 0) continue;
    ++seen;
    const std::vector<SectorOwner> owners =
        OwnersOf(*parsed.volume, static_cast<std::uint32_t>(sector));
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0].kind, Kind::kFree) << "sector " << sector;
  }
  EXPECT_GT(seen, 100u);
}

TEST(SectorOwnerTest, NamesTheOwnersOfAVolumeWithBlocksOfTwoSectors) {
  VolumeMaker maker;
  const test::SampleVolume sample = test::MakeSampleVolume(maker, 40 * 1024 * 1024);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume);
  ExpectPiecesOwned(sample.image, *parsed.volume, sample.files);
  // A 513-byte fork: its second sector holds its last byte, the third
  // (the second half of its second block) is slack alone.
  const Volume& volume = *parsed.volume;
  const long first = test::FindSector(sample.image, sample.files[3].data.substr(0, 512));
  ASSERT_GT(first, 0);
  const std::vector<SectorOwner> second = OwnersOf(volume, static_cast<std::uint32_t>(first + 1));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(DescribeOwner(volume, second[0]),
            "data fork bytes 512-512, slack 513-1023 of Sample Disk:Over");
}

// The fixed places of a diskette, and the B-tree nodes where the MDB (read
// here byte by byte) puts the two trees' files.
TEST(SectorOwnerTest, NamesTheVolumeStructures) {
  VolumeMaker maker;
  const test::SampleVolume sample = test::MakeSampleVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume);
  const Volume& volume = *parsed.volume;
  const test::VolumeLayout layout = test::LocateVolume(sample.image);
  const std::uint32_t extents_start = layout.extents;
  const std::uint32_t catalog_start = layout.catalog;
  // The catalog's root: an index node over the leaves.
  const std::uint32_t root = layout.root;
  ASSERT_EQ(layout.depth, 2u);
  const struct {
    std::uint32_t sector;
    std::string owner;
  } cases[] = {
      {0, "boot blocks"},
      {1, "boot blocks"},
      {2, "master directory block"},
      {3, "volume bitmap"},
      {extents_start, "extents tree node 0 (header)"},
      {extents_start + 1, "extents tree node 1 (free)"},
      {catalog_start, "catalog node 0 (header)"},
      {catalog_start + root, "catalog node " + std::to_string(root) + " (index)"},
      {catalog_start + 21, "catalog node 21 (free)"},
      {2877, "free space (block 2873)"},
      {2878, "alternate master directory block"},
      {2879, "last sector, unused"},
  };
  for (const auto& c : cases) {
    const std::vector<SectorOwner> owners = OwnersOf(volume, c.sector);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(DescribeOwner(volume, owners[0]), c.owner) << "sector " << c.sector;
  }
}

}  // namespace
}  // namespace hfs
