#include "drives/image_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "tests/support/drive_test.h"
#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

// What every back end does alike: drive_backend_contract_test.cc.
struct ImageBackendTest : testing_support::DriveTest {
  std::string medium = dir / "disk.img";
};

TEST_F(ImageBackendTest, StatusBytesOfTheMedium) {
  WriteFile(medium, PatternDisk().substr(0, 40 * 18432));
  ImageBackend backend(medium, Access::kReadOnly);
  EXPECT_EQ(backend.Read(1, 39, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.Read(0, 40, buffer.data()), kStatusSectorNotFound);
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusWriteProtected) << "mode R never writes";

  ASSERT_EQ(::mkdir((dir / "drive").c_str(), 0755), 0);
  ImageBackend directory(dir / "drive", Access::kReadOnly);
  EXPECT_EQ(directory.Read(0, 0, buffer.data()), kStatusControllerFailure);
}

// A FIFO put at the path in place of the disk, as at a prompt, holds no
// diskette: the request says so at once instead of waiting in the open for
// a writer, for reading and for writing alike.
TEST_F(ImageBackendTest, AFifoInPlaceOfTheDiskIsNotReady) {
  for (const Access access : {Access::kReadOnly, Access::kReadWrite}) {
    WriteFile(medium, PatternDisk(1));
    ImageBackend backend(medium, access);
    ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
    ASSERT_EQ(std::remove(medium.c_str()), 0);
    ASSERT_EQ(::mkfifo(medium.c_str(), 0644), 0);
    backend.AcceptNewMedium();
    EXPECT_EQ(backend.Read(0, 1, buffer.data()), kStatusNotReady);
    if (access == Access::kReadWrite) {
      EXPECT_EQ(backend.Write(0, 1, buffer.data()), kStatusNotReady);
    }
    ASSERT_EQ(std::remove(medium.c_str()), 0);
  }
}

// A write needs a medium of exactly one diskette: a smaller or larger file
// is refused before anything is written; reading a larger one reads its
// first 1.44 MB.
TEST_F(ImageBackendTest, WritesOnlyOntoAMediumOfOneDiskette) {
  struct Case {
    std::size_t size;
    std::uint8_t status;
  } cases[] = {{1474560 - 1, kStatusSectorNotFound},
               {737280, kStatusSectorNotFound},
               {1474560 + 1, kStatusMediumTooLarge},
               {3000000, kStatusMediumTooLarge}};
  const std::string side = PatternTrackSide(0, 0, 9);
  std::copy(side.begin(), side.end(), buffer.begin());
  for (const Case& c : cases) {
    const std::string bytes = testing_support::PatternBytes(c.size, 5);
    WriteFile(medium, bytes);
    ImageBackend backend(medium, Access::kReadWrite);
    EXPECT_EQ(backend.Write(0, 0, buffer.data()), c.status) << c.size;
    EXPECT_EQ(backend.MediumSize(), c.size);
    EXPECT_TRUE(ReadFile(medium) == bytes) << c.size << ": the medium was changed";
  }
  WriteFile(medium, PatternDisk() + "more");
  ImageBackend larger(medium, Access::kReadOnly);
  ASSERT_EQ(larger.Read(1, 79, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(79, 1));
}

TEST_F(ImageBackendTest, FileWithoutWriteBitsIsWriteProtected) {
  const std::string disk = PatternDisk();
  WriteFile(medium, disk);
  ASSERT_EQ(chmod(medium.c_str(), 0444), 0);
  ImageBackend backend(medium, Access::kReadWrite);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(backend.Write(0, 0, buffer.data()), kStatusWriteProtected);
  EXPECT_EQ(ReadFile(medium), disk);
}

TEST_F(ImageBackendTest, AnotherFileAtThePathIsAChangedDisk) {
  WriteFile(medium, PatternDisk(1));
  ImageBackend backend(medium, Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  WriteFile(dir / "other.img", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other.img").c_str(), medium.c_str()), 0);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusDiskChanged);
  ASSERT_EQ(backend.Read(0, 3, buffer.data()), kStatusOk) << "the new disk reads after that";
  EXPECT_EQ(Buffer(), PatternTrackSide(3, 0, 2));
  ASSERT_EQ(std::remove(medium.c_str()), 0);
  EXPECT_EQ(backend.Read(0, 0, buffer.data()), kStatusNotReady);
}

#ifdef _WIN32
// Windows puts no file at the name of one that is open (nor does Wine,
// whatever the sharing), so a swap while the back end holds the image
// can't be made here. What a user can do: remove the image the back end
// holds (it is shared for deleting), and put another at the path once the
// back end has let go of it, as it does when the user is asked for a disk:
// that is the run's disk, no changed one.
TEST_F(ImageBackendTest, TheHeldImageMayGoAndAnotherComeWhenAskedFor) {
  WriteFile(medium, PatternDisk(1));
  ImageBackend backend(medium, Access::kReadWrite);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(std::remove(medium.c_str()), 0) << "the image is held without delete sharing";
  backend.LetGoOfMedium();
  WriteFile(dir / "other.img", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other.img").c_str(), medium.c_str()), 0);
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(1, 0, 2));
}
#endif

// A disk put in while the user was asked for one is the run's disk, not a
// changed one; a change after that is still reported.
TEST_F(ImageBackendTest, ADiskInsertedWhenAskedForIsNoChange) {
  WriteFile(medium, PatternDisk(1));
  ImageBackend backend(medium, Access::kReadOnly);
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);  // the probe read
  WriteFile(dir / "other.img", PatternDisk(2));
  ASSERT_EQ(std::rename((dir / "other.img").c_str(), medium.c_str()), 0);
  backend.AcceptNewMedium();
  ASSERT_EQ(backend.Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(0, 0, 2));
  WriteFile(dir / "third.img", PatternDisk(3));
  ASSERT_EQ(std::rename((dir / "third.img").c_str(), medium.c_str()), 0);
  EXPECT_EQ(backend.Read(1, 0, buffer.data()), kStatusDiskChanged);
}

TEST_F(ImageBackendTest, SectorsAndReseeks) {
  WriteFile(medium, PatternDisk().substr(0, 10 * 9216 + 512));
  ImageBackend backend(medium, Access::kReadOnly);
  std::array<std::uint8_t, 512> sector{};
  ASSERT_EQ(backend.ReadSector(0, 5, 1, sector.data()), kStatusOk);
  EXPECT_EQ(std::string(sector.begin(), sector.end()), PatternTrackSide(5, 0).substr(0, 512));
  EXPECT_EQ(backend.ReadSector(0, 5, 2, sector.data()), kStatusSectorNotFound);
  EXPECT_EQ(backend.ReadUnit(1, 2, 3), (SectorRange{(2 * 2 + 1) * 18 + 2, (2 * 2 + 1) * 18 + 2}));
  EXPECT_EQ(backend.Reseek(0, 5), kStatusOk);
  ImageBackend missing(dir / "nothing-here", Access::kReadOnly);
  EXPECT_EQ(missing.Reseek(0, 0), kStatusNotReady);
  EXPECT_EQ(missing.ReadSector(0, 0, 1, sector.data()), kStatusNotReady);
}

}  // namespace
}  // namespace drives
