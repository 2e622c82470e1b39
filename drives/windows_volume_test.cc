// Drive A: as the Windows volume \\.\A:, under Wine with its dosdevices
// entry a:: pointing at an image file (made by the CTest fixture
// windows_drive_a, tests/windows.cmake): reads and writes land at the
// track sides' offsets, a drive letter without a drive is not ready, and an
// image file with the read-only attribute is a write-protected diskette.
#include <windows.h>
//
#include <gtest/gtest.h>

#include <string>

#include "drives/drive_binding.h"
#include "drives/image_backend.h"
#include "tests/support/drive_test.h"
#include "tests/support/files.h"

namespace drives {
namespace {

using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct WindowsVolumeTest : testing_support::DriveTest {
  // CTest runs each case as a process of its own, in parallel: the one
  // file behind a:: is held by one case at a time, or a case rewriting it
  // would cut the image another one is reading.
  WindowsVolumeTest() { ::WaitForSingleObject(drive_a_, INFINITE); }
  ~WindowsVolumeTest() override {
    ::ReleaseMutex(drive_a_);
    ::CloseHandle(drive_a_);
  }

  const HANDLE drive_a_ = ::CreateMutexW(nullptr, FALSE, L"trakkel-tests-drive-a");
  // The file behind a:: (its Linux path, the same file through Z:).
  const std::string image = TRAKKEL_DRIVE_A_IMAGE;
};

TEST_F(WindowsVolumeTest, DriveAIsTheVolumeOfItsLetter) {
  EXPECT_EQ(SystemDrivePath(0), "\\\\.\\A:");
  EXPECT_EQ(SystemDrivePath(1), "\\\\.\\B:");
  EXPECT_TRUE(DeviceAt("\\\\.\\A:"));
  EXPECT_FALSE(DeviceAt(image));
}

TEST_F(WindowsVolumeTest, ReadsAndWritesLandAtTheTrackSidesOffsets) {
  WriteFile(image, PatternDisk());
  {
    const std::unique_ptr<DriveBackend> drive = MakeDriveBackend("\\\\.\\A:", Access::kReadOnly);
    ASSERT_EQ(drive->Read(1, 27, buffer.data()), kStatusOk);
    EXPECT_EQ(Buffer(), PatternTrackSide(27, 1));
    ASSERT_EQ(drive->Read(0, 79, buffer.data()), kStatusOk);
    EXPECT_EQ(Buffer(), PatternTrackSide(79, 0));
  }
  {
    const std::unique_ptr<DriveBackend> drive = MakeDriveBackend("\\\\.\\A:", Access::kReadWrite);
    Fill(PatternTrackSide(3, 0, 7));
    ASSERT_EQ(drive->Write(1, 40, buffer.data()), kStatusOk);
  }
  std::string expected = PatternDisk();
  expected.replace((40 * 2 + 1) * 9216, 9216, PatternTrackSide(3, 0, 7));
  EXPECT_EQ(ReadFile(image), expected) << "one track side changed, at its offset";
}

// What a batch waiting for the next disk (-n) sees of a drive: a disk in
// A:, none in a letter without a drive. A change of disk shows on a real
// drive by its count of changes, which Wine's a:: keeps none of.
TEST_F(WindowsVolumeTest, LookingAtADriveFindsItsDiskOrNone) {
  WriteFile(image, PatternDisk());
  const std::unique_ptr<DriveBackend> drive = MakeDriveBackend("\\\\.\\A:", Access::kReadOnly);
  EXPECT_EQ(drive->LookAtMedium(), MediumSeen::kSame) << "before any request";
  ASSERT_EQ(drive->Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(drive->LookAtMedium(), MediumSeen::kSame);
  const std::unique_ptr<DriveBackend> none = MakeDriveBackend("\\\\.\\B:", Access::kReadOnly);
  EXPECT_EQ(none->LookAtMedium(), MediumSeen::kNone);
}

TEST_F(WindowsVolumeTest, ALetterWithoutADriveIsNotReady) {
  const std::unique_ptr<DriveBackend> drive = MakeDriveBackend("\\\\.\\B:", Access::kReadOnly);
  EXPECT_EQ(drive->Read(0, 0, buffer.data()), kStatusNotReady);
  const std::unique_ptr<DriveBackend> writer = MakeDriveBackend("\\\\.\\B:", Access::kReadWrite);
  EXPECT_EQ(writer->Write(0, 0, buffer.data()), kStatusNotReady);
}

TEST_F(WindowsVolumeTest, AReadOnlyImageFileIsAWriteProtectedDiskette) {
  const std::string medium = dir / "disk.img";
  WriteFile(medium, PatternDisk());
  ASSERT_TRUE(::SetFileAttributesA(medium.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::unique_ptr<DriveBackend> drive = MakeDriveBackend(medium, Access::kReadWrite);
  EXPECT_EQ(drive->Read(0, 5, buffer.data()), kStatusOk);
  Fill(PatternTrackSide(0, 0, 9));
  EXPECT_EQ(drive->Write(0, 5, buffer.data()), kStatusWriteProtected);
  ::SetFileAttributesA(medium.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFile(medium), PatternDisk()) << "nothing written";
}

}  // namespace
}  // namespace drives
