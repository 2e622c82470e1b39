/*
 * Runs CompareWithImage on a fake drive that logs its requests, so that the tests check what a
 * comparison costs as well as what it finds. Disks are strings of a whole disk, WithVolume gives
 * them an HFS volume and ReadSides makes the map. The image passed in is complete even where the
 * map lists nothing as read, which shows that the map decides what is used. The message text and
 * MacDate are checked too.
 */
#include "rescue/read/identity_check.h"

#include <gtest/gtest.h>

#include "drives/fake_drive_backend.h"
#include "rescue/texts.h"
#include "tests/support/files.h"

namespace rescue {
namespace {

using Result = DiskComparison::Result;

// 1994-03-02 and 1993-11-20, 00:00, in seconds since 1904.
constexpr std::uint32_t kMarch1994 = 2845411200u;
constexpr std::uint32_t kNovember1993 = 2836598400u;

// `disk` with an HFS master directory block of that name and date.
std::string WithVolume(std::string disk, const std::string& name, std::uint32_t created) {
  std::string mdb(512, '\0');
  mdb[0] = 0x42;
  mdb[1] = 0x44;
  // HFS stores numbers with the high byte first; the date is at offset 2, and the name at 36 with
  // its length in front.
  for (int i = 0; i < 4; ++i) mdb[2 + i] = static_cast<char>(created >> (24 - 8 * i));
  mdb[36] = static_cast<char>(name.size());
  mdb.replace(37, name.size(), name);
  // Sector 2 starts at byte 2 * 512 = 1024. Replacing 512 bytes by 512 keeps the disk's size.
  disk.replace(1024, 512, mdb);
  return disk;
}

std::vector<std::uint8_t> Bytes(const std::string& disk) { return {disk.begin(), disk.end()}; }

// Sides not listed stay as a new map has them, not read.
images::RescueMap ReadSides(std::initializer_list<int> sides) {
  images::RescueMap map;
  for (const int side : sides) {
    map.Set(static_cast<std::int64_t>(side) * drives::kTrackSideSize, drives::kTrackSideSize, '+');
  }
  return map;
}

TEST(IdentityCheckTest, TheFirstReadSideThatIsNotUniformIsCompared) {
  const std::string letters =
      WithVolume(testing_support::PatternDisk(1), "Letters 1994", kNovember1993);
  const std::string games = WithVolume(testing_support::PatternDisk(2), "Games", kMarch1994);
  struct Case {
    std::string in_drive;
    images::RescueMap map;
    Result result;
    int lba;
    std::size_t requests;
  };
  // Side 0 contains sector 2, so when it differs the drive's volume comes from the bytes already
  // read and one request is enough.
  const Case cases[] = {
      {letters, ReadSides({0, 1}), Result::kSame, 0, 1},
      {games, ReadSides({0, 1}), Result::kDiffers, 0, 1},
      // Side 5 is compared; the drive's volume takes one more request.
      {games, ReadSides({5}), Result::kDiffers, 90, 2},
  };
  for (const Case& c : cases) {
    drives::FakeDriveBackend drive(c.in_drive);
    const DiskComparison comparison = CompareWithImage(drive, c.map, Bytes(letters));
    EXPECT_EQ(comparison.result, c.result);
    EXPECT_EQ(comparison.lba, c.lba);
    EXPECT_EQ(drive.requests.size(), c.requests);
    // The volumes are filled in only when the disks differ.
    if (c.result != Result::kDiffers) continue;
    EXPECT_EQ(comparison.drive_volume, "Games");
    // With side 5 alone read, the image's volume stays "" although its bytes are in the image.
    EXPECT_EQ(comparison.image_volume,
              c.map.Sector(2) == images::SectorState::kRead ? "Letters 1994" : "");
  }
}

TEST(IdentityCheckTest, TheMessageNamesTheSectorAndBothVolumes) {
  EXPECT_EQ(
      NotTheDiskOf("drive A:", "a.img", 2, "Games", kMarch1994, "Letters 1994", kNovember1993),
      "The disk in drive A: is not the disk of a.img: sector 2 (c00 h0 s03) differs "
      "(volume 'Games' of 1994-03-02 in the drive, 'Letters 1994' of 1993-11-20 in a.img)");
  // Sector 995 is 55 * 18 + 5: side 55, which is cylinder 27 head 1, and its sixth sector. With no
  // volume on either disk the part in brackets is left out.
  EXPECT_EQ(NotTheDiskOf("drive A:", "a.img", 995, "", 0, "", 0),
            "The disk in drive A: is not the disk of a.img: sector 995 (c27 h1 s06) differs");
  EXPECT_EQ(MacDate(0), "1904-01-01");
  // 1904 is a leap year, so the last second of its 366 days is still 31 December.
  EXPECT_EQ(MacDate(86400 * 366 - 1), "1904-12-31");
}

TEST(IdentityCheckTest, UniformSidesFailedReadsAndTheMdbFallBack) {
  std::string image(drives::kDiskBytes, '\0');
  image.replace(drives::SectorPosition(3) + 100, 1, "x");  // side 0 is not uniform
  image.replace(drives::SectorPosition(40) + 7, 1, "y");   // nor side 2
  image.replace(drives::SectorPosition(60), 1, "z");       // nor side 3
  image.replace(drives::SectorPosition(80), 1, "w");       // nor side 4
  // Every side read fails: three are tried, then the run goes on unconfirmed.
  drives::FakeDriveBackend failing(image);
  // Sectors 0 to 89 are sides 0 to 4, so side 4 would fail as well, but the limit of three ends
  // the reading before it.
  for (int lba = 0; lba < 90; ++lba) failing.BadSector(lba);
  DiskComparison comparison = CompareWithImage(failing, ReadSides({0, 1, 2, 3, 4}), Bytes(image));
  EXPECT_EQ(comparison.result, Result::kUnconfirmed);
  EXPECT_EQ(failing.requests.size(), 3u);
  EXPECT_EQ(failing.requests[2].cylinder, 1);  // sides 0, 2, 3 (side 1 is uniform)

  // The first read fails, the second compares.
  drives::FakeDriveBackend second(image);
  // Sector 5 spoils side 0; side 1 is uniform and costs no request, so the second one reads side
  // 2.
  second.BadSector(5);
  comparison = CompareWithImage(second, ReadSides({0, 1, 2, 3, 4}), Bytes(image));
  EXPECT_EQ(comparison.result, Result::kSame);
  EXPECT_EQ(second.requests.size(), 2u);

  // Every read side uniform (free space of zeros): nothing to compare.
  drives::FakeDriveBackend zeros(std::string(drives::kDiskBytes, '\0'));
  // Sectors 2 and 2878 lie in neither side 1 nor side 7, so the fallback has nothing to ask for
  // either.
  comparison = CompareWithImage(zeros, ReadSides({1, 7}), Bytes(image));
  EXPECT_EQ(comparison.result, Result::kUnconfirmed);
  EXPECT_TRUE(zeros.requests.empty());

  // ... but for the MDB, read on its own: compared alone.
  images::RescueMap mdb_read;
  // One sector makes no whole side, so only the MDB is left to compare, and the volume is taken
  // from that same read.
  mdb_read.Set(drives::SectorPosition(2), 512, '+');
  const std::string letters = WithVolume(image, "Letters 1994", kNovember1993);
  drives::FakeDriveBackend other(WithVolume(image, "Games", kMarch1994));
  comparison = CompareWithImage(other, mdb_read, Bytes(letters));
  EXPECT_EQ(comparison.result, Result::kDiffers);
  EXPECT_EQ(comparison.lba, 2);
  EXPECT_EQ(comparison.drive_volume, "Games");
  EXPECT_EQ(comparison.image_volume, "Letters 1994");
}

}  // namespace
}  // namespace rescue
