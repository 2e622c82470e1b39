#include "rescue/read/disk_search.h"

#include <gtest/gtest.h>

#include "drives/fake_drive_backend.h"
#include "images/map_format.h"
#include "tests/support/files.h"

namespace rescue {
namespace {

using testing_support::PatternDisk;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr std::uint32_t kMarch1994 = 2845411200u;
constexpr std::uint32_t kNovember1993 = 2836598400u;

// `disk` with an HFS master directory block of that name and date.
std::string WithVolume(std::string disk, const std::string& name, std::uint32_t created) {
  std::string mdb(512, '\0');
  mdb[0] = 0x42;
  mdb[1] = 0x44;
  for (int i = 0; i < 4; ++i) mdb[2 + i] = static_cast<char>(created >> (24 - 8 * i));
  mdb[36] = static_cast<char>(name.size());
  mdb.replace(37, name.size(), name);
  disk.replace(1024, 512, mdb);
  return disk;
}

// A folder of earlier rescues, each an image and its map.
class DiskSearchTest : public ::testing::Test {
 protected:
  // `disk` as `name` in the folder, read but for `unread_sector` (-1: none).
  FolderImage Put(const std::string& name, const std::string& disk, int unread_sector = -1) {
    images::RescueMap map(drives::kDiskBytes, images::kFinished);
    if (unread_sector >= 0) {
      map.Set(drives::SectorPosition(unread_sector), drives::kSectorSize, images::kBadSector);
    }
    const FolderImage image{dir_ / name, dir_ / (name + ".map")};
    WriteFile(image.image, disk);
    WriteFile(image.map, images::FormatMap(map, {"a test's map"}));
    return image;
  }

  const std::string letters_ = WithVolume(PatternDisk(1), "Letters 1994", kNovember1993);
  const std::string other_letters_ = WithVolume(PatternDisk(2), "Letters 1994", kMarch1994);
  const std::string games_ = WithVolume(PatternDisk(3), "Games", kMarch1994);
  const std::string plain_ = PatternDisk(4);
  TempDir dir_;
};

// Only an image whose volume may be the disk's costs a comparison: one
// request for the drive's master directory block, one a compared image.
TEST_F(DiskSearchTest, OnlyImagesOfTheDisksVolumeAreCompared) {
  const std::vector<FolderImage> box = {
      Put("Games.img", games_), Put("Letters 1994-2.img", other_letters_),
      Put("DISK001.img", plain_), Put("Letters 1994.img", letters_)};
  struct Case {
    std::string in_drive;
    std::optional<std::size_t> found;
    std::size_t requests;
  };
  const Case cases[] = {
      {letters_, 3, 2},
      {games_, 0, 2},
      // Another disk of no volume is compared with the image of no volume.
      {PatternDisk(5), std::nullopt, 2},
      // A volume no image has: nothing compared.
      {WithVolume(PatternDisk(6), "Letters 1994", 1), std::nullopt, 1},
  };
  for (const Case& c : cases) {
    drives::FakeDriveBackend drive(c.in_drive);
    EXPECT_EQ(FindDiskAmong(drive, box), c.found);
    EXPECT_EQ(drive.requests.size(), c.requests);
  }
}

// When the drive's master directory block can't be read, or an image's is
// unread, the volume tells nothing: those images are compared.
TEST_F(DiskSearchTest, AnUnreadMasterDirectoryBlockTellsNoVolume) {
  const std::vector<FolderImage> box = {Put("Games.img", games_),
                                        Put("Letters 1994.img", letters_)};
  drives::FakeDriveBackend bad_mdb(letters_);
  bad_mdb.BadSector(2);
  EXPECT_EQ(FindDiskAmong(bad_mdb, box), 1u);
  // The MDB request, then each image's first read side (side 0 fails on
  // the bad sector, side 1 is compared), Games's differing at once.
  EXPECT_GE(bad_mdb.requests.size(), 3u);

  const std::vector<FolderImage> unread_mdb = {Put("Letters 1994-3.img", letters_, 2)};
  drives::FakeDriveBackend games(games_);
  EXPECT_EQ(FindDiskAmong(games, unread_mdb), std::nullopt);
  // Compared, as its volume could be any: side 1 (side 0 is not all
  // read) differs, and the comparison reads the drive's volume for its
  // message.
  EXPECT_EQ(games.requests.size(), 3u);
  drives::FakeDriveBackend letters(letters_);
  EXPECT_EQ(FindDiskAmong(letters, unread_mdb), 0u);
}

// An image without a map, a map listing nothing read, a map refused: none
// is a disk's image.
TEST_F(DiskSearchTest, ImagesWithoutAMapThatTellsAreLeftOut) {
  WriteFile(dir_ / "none.img", letters_);
  const FolderImage nothing_read = Put("untried.img", letters_);
  WriteFile(nothing_read.map, images::FormatMap(images::RescueMap(), {"nothing read"}));
  const FolderImage refused = Put("refused.img", letters_);
  WriteFile(refused.map, "not a map\n");
  drives::FakeDriveBackend drive(letters_);
  EXPECT_EQ(
      FindDiskAmong(drive, {{dir_ / "none.img", dir_ / "none.img.map"}, nothing_read, refused}),
      std::nullopt);
  EXPECT_EQ(drive.requests.size(), 1u);
}

}  // namespace
}  // namespace rescue
