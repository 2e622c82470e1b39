// What every drive back end does alike, run against each: ImageBackend on
// an image file, BlockDeviceBackend on a file and on a loop device (root
// only; skipped where losetup can't make one), and the FakeDriveBackend the
// programs' tests stand on. What only one back end does is in its own test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drives/block_device_backend.h"
#include "drives/drive_backend.h"
#include "drives/fake_drive_backend.h"
#include "drives/image_backend.h"
#include "tests/support/drive_test.h"
#include "tests/support/files.h"
#include "tests/support/loop_device.h"

namespace drives {
namespace {

using testing_support::LoopDevice;
using testing_support::PatternDisk;
using testing_support::PatternTrackSide;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The medium a contract case puts in the drive.
struct Medium {
  std::optional<std::string> bytes;  // nullopt: no medium in the drive
  bool write_protected = false;
};

// One back end over the media the cases describe.
class Subject {
 public:
  virtual ~Subject() = default;
  // The back end over `medium`; nullptr when it can't be given such a
  // medium (the case is skipped), with the reason in `why`.
  virtual std::unique_ptr<DriveBackend> Make(const Medium& medium, Access access,
                                             std::string& why) = 0;
  // The bytes of the medium now.
  virtual std::string Contents() = 0;
};

// A file at a path: an image file, or a file or loop device for the
// block-device back end.
class FileSubject : public Subject {
 public:
  enum class Kind { kImage, kBlockOnFile, kBlockOnLoop };
  explicit FileSubject(Kind kind) : kind_(kind) {}

  std::unique_ptr<DriveBackend> Make(const Medium& medium, Access access,
                                     std::string& why) override {
    std::string path = dir_ / "disk.img";
    if (!medium.bytes) {
      path = dir_ / "no-disk-here";
    } else {
      WriteFile(path, *medium.bytes);
      if (medium.write_protected && kind_ == Kind::kImage) ::chmod(path.c_str(), 0444);
      if (medium.write_protected && kind_ == Kind::kBlockOnFile) {
        why = "a file's mode bits don't protect it from root: the loop device's case";
        return nullptr;
      }
      if (kind_ == Kind::kBlockOnLoop) {
        const std::vector<std::string> options = medium.write_protected
                                                     ? std::vector<std::string>{"--read-only"}
                                                     : std::vector<std::string>{};
        loop_ = std::make_unique<LoopDevice>(path, options);
        if (loop_->device().empty()) {
          why = "losetup can't make a loop device here";
          return nullptr;
        }
        path = loop_->device();
      }
    }
    if (kind_ == Kind::kImage) return std::make_unique<ImageBackend>(path, access);
    return std::make_unique<BlockDeviceBackend>(path, access);
  }
  std::string Contents() override { return ReadFile(dir_ / "disk.img"); }

 private:
  Kind kind_;
  TempDir dir_;
  std::unique_ptr<LoopDevice> loop_;  // after dir_: detached before the file goes
};

// The in-memory drive: it holds a medium, but has no empty drive and no
// write protection of its own (its tests fail requests by hand instead).
class FakeSubject : public Subject {
 public:
  std::unique_ptr<DriveBackend> Make(const Medium& medium, Access, std::string& why) override {
    if (!medium.bytes || medium.write_protected) {
      why = "the fake drive has no empty drive or write-protected disk";
      return nullptr;
    }
    auto fake = std::make_unique<FakeDriveBackend>(*medium.bytes);
    fake_ = fake.get();
    return fake;
  }
  std::string Contents() override { return fake_->medium; }

 private:
  FakeDriveBackend* fake_ = nullptr;
};

struct BackEnd {
  std::string name;
  std::function<std::unique_ptr<Subject>()> make;
};
void PrintTo(const BackEnd& back_end, std::ostream* os) { *os << back_end.name; }

class DriveBackendContract : public testing_support::DriveTest,
                             public ::testing::WithParamInterface<BackEnd> {
 protected:
  // The back end over `medium`, or nullptr with the test skipped.
  DriveBackend* Drive(const Medium& medium, Access access = Access::kReadWrite) {
    subject_ = GetParam().make();
    std::string why;
    backend_ = subject_->Make(medium, access, why);
    if (!backend_) skipped_ = why;
    return backend_.get();
  }
  std::string Contents() { return subject_->Contents(); }

  std::string skipped_;

 private:
  std::unique_ptr<Subject> subject_;
  std::unique_ptr<DriveBackend> backend_;
};

#define DRIVE_OR_SKIP(drive) \
  if (!(drive)) GTEST_SKIP() << skipped_

TEST_P(DriveBackendContract, ReadsEachTrackSideAndSectorAtItsPlace) {
  DriveBackend* drive = Drive({PatternDisk()}, Access::kReadOnly);
  DRIVE_OR_SKIP(drive);
  for (auto [head, cylinder] : {std::pair{0, 0}, {1, 0}, {0, 41}, {1, 79}}) {
    ASSERT_EQ(drive->Read(head, cylinder, buffer.data()), kStatusOk);
    EXPECT_EQ(Buffer(), PatternTrackSide(cylinder, head)) << head << " " << cylinder;
  }
  ASSERT_EQ(drive->ReadSector(0, 41, 18, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(512), PatternTrackSide(41, 0).substr(17 * 512));
  ASSERT_EQ(drive->ReadSector(1, 2, 1, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(512), PatternTrackSide(2, 1).substr(0, 512));
  EXPECT_EQ(drive->ReadUnit(0, 41, 18), (SectorRange{82 * 18 + 17, 82 * 18 + 17}));
}

TEST_P(DriveBackendContract, WritesReachTheMediumAndVerifyLeavesTheBufferAlone) {
  DriveBackend* drive = Drive({PatternDisk()});
  DRIVE_OR_SKIP(drive);
  const std::string side = PatternTrackSide(12, 1, 3);
  Fill(side);
  ASSERT_EQ(drive->Write(1, 12, buffer.data()), kStatusOk);
  buffer.fill(0x55);
  ASSERT_EQ(drive->Verify(1, 12), kStatusOk);
  EXPECT_EQ(Buffer(), std::string(9216, 0x55)) << "verify wrote into the caller's buffer";
  EXPECT_EQ(drive->Reseek(1, 12), kStatusOk);
  std::string expected = PatternDisk();
  expected.replace((12 * 2 + 1) * 9216, 9216, side);
  EXPECT_TRUE(Contents() == expected);
  ASSERT_EQ(drive->Read(1, 12, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), side);
}

// A medium shorter than a diskette: a read beyond its end and any write
// find no sector (0x04), and nothing is written.
TEST_P(DriveBackendContract, AShortMediumIsSectorNotFound) {
  const std::string short_disk = PatternDisk().substr(0, 40 * 18432);
  DriveBackend* drive = Drive({short_disk});
  DRIVE_OR_SKIP(drive);
  EXPECT_EQ(drive->Read(0, 40, buffer.data()), kStatusSectorNotFound);
  EXPECT_EQ(drive->Read(1, 79, buffer.data()), kStatusSectorNotFound);
  Fill(PatternTrackSide(0, 0, 9));
  EXPECT_EQ(drive->Write(0, 0, buffer.data()), kStatusSectorNotFound);
  EXPECT_EQ(drive->MediumSize(), short_disk.size());
  EXPECT_TRUE(Contents() == short_disk) << "the medium was changed";
}

TEST_P(DriveBackendContract, NoMediumIsNotReady) {
  DriveBackend* drive = Drive({std::nullopt});
  DRIVE_OR_SKIP(drive);
  EXPECT_EQ(drive->Read(0, 0, buffer.data()), kStatusNotReady);
  EXPECT_EQ(drive->ReadSector(0, 0, 1, buffer.data()), kStatusNotReady);
  EXPECT_EQ(drive->Write(0, 0, buffer.data()), kStatusNotReady);
}

TEST_P(DriveBackendContract, AWriteProtectedMediumIsReadButNotWritten) {
  const std::string disk = PatternDisk(5);
  DriveBackend* drive = Drive({disk, true});
  DRIVE_OR_SKIP(drive);
  ASSERT_EQ(drive->Read(0, 0, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(0, 0, 5));
  EXPECT_EQ(drive->Write(0, 0, buffer.data()), kStatusWriteProtected);
  EXPECT_EQ(drive->Write(1, 79, buffer.data()), kStatusWriteProtected);
  EXPECT_TRUE(Contents() == disk) << "the medium was changed";
}

// A look at the drive sees no change of the disk it has just read (a batch
// would read that disk again and again), disturbs no request after it, and
// finds an empty drive empty; a drive that can't tell says so every time.
TEST_P(DriveBackendContract, LookingAtTheDriveSeesNoChangeOfTheDiskJustRead) {
  DriveBackend* drive = Drive({PatternDisk()}, Access::kReadOnly);
  DRIVE_OR_SKIP(drive);
  ASSERT_EQ(drive->Read(0, 0, buffer.data()), kStatusOk);
  const MediumSeen seen = drive->LookAtMedium();
  EXPECT_TRUE(seen == MediumSeen::kSame || seen == MediumSeen::kCantTell);
  EXPECT_EQ(drive->LookAtMedium(), seen);
  ASSERT_EQ(drive->Read(1, 40, buffer.data()), kStatusOk);
  EXPECT_EQ(Buffer(), PatternTrackSide(40, 1));
  EXPECT_EQ(drive->LookAtMedium(), seen);

  DriveBackend* empty = Drive({std::nullopt}, Access::kReadOnly);
  if (!empty) return;
  EXPECT_EQ(empty->LookAtMedium(),
            seen == MediumSeen::kCantTell ? MediumSeen::kCantTell : MediumSeen::kNone);
}

INSTANTIATE_TEST_SUITE_P(
    BackEnds, DriveBackendContract,
    ::testing::Values(
        BackEnd{"ImageBackend",
                [] { return std::make_unique<FileSubject>(FileSubject::Kind::kImage); }},
        BackEnd{"BlockDeviceBackendOnAFile",
                [] { return std::make_unique<FileSubject>(FileSubject::Kind::kBlockOnFile); }},
        BackEnd{"BlockDeviceBackendOnALoopDevice",
                [] { return std::make_unique<FileSubject>(FileSubject::Kind::kBlockOnLoop); }},
        BackEnd{"FakeDriveBackend", [] { return std::make_unique<FakeSubject>(); }}),
    [](const ::testing::TestParamInfo<BackEnd>& info) { return info.param.name; });

}  // namespace
}  // namespace drives
