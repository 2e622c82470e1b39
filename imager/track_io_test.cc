/*
 * Checks the message texts, and the requests and parameter tables that reach a fake backend
 * through TrackIO. The fake logs each request with the table in force at that moment, so a test
 * can tell a table present during a request from one left in the vector afterwards.
 */
#include "imager/track_io.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "drives/fake_drive_backend.h"

namespace trakkel {
namespace {

// Status 12 comes out as "%xc": lower-case hex, not padded to two digits.
TEST(DoErrorTest, GivesTheStatusText) {
  const struct {
    std::uint16_t status;
    const char* text;
  } cases[] = {
      {3, "Write protect error, exiting\n"}, {4, "Sector not found error, exiting\n"},
      {6, "Diskchange error, exiting\n"},    {128, "Bios error %x80, exiting\n"},
      {16, "Bios error %x10, exiting\n"},    {12, "Bios error %xc, exiting\n"},
      {1, "Bios error %x1, exiting\n"},      {255, "Bios error %xff, exiting\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoError(c.status), c.text) << c.status;
}

struct TrackIoFixture : ::testing::Test {
  TrackIoFixture() {
    access.drives[0] = &drive_a;
    access.drives[1] = &drive_b;
    // Saved before the first request, while the vector still holds the system's table.
    access.old1E = drive_a.vector.Get();
  }
  drives::FakeDriveBackend drive_a, drive_b;
  TrackAccess access;
  // One track side: 18 sectors of 512 bytes.
  std::array<std::uint8_t, 9216> buffer{};
};

TEST_F(TrackIoFixture, WithoutForceTheVectorNeverChanges) {
  const drives::dparms* system = drive_a.vector.Get();
  TrackIO(access, drives::kRead, 0, 0, 0, buffer.data());
  TrackIO(access, drives::kWrite, 0, 1, 5, buffer.data());
  // Requests count from 0, so index 2 is the verify below, after the read and the write.
  drive_a.FailRequest(2, 0x10);
  TrackIO(access, drives::kVerify, 0, 1, 5, buffer.data());
  for (const auto& request : drive_a.requests) EXPECT_EQ(request.table, system);
  EXPECT_EQ(drive_a.vector.Get(), system);
}

TEST_F(TrackIoFixture, WithForceTheTableIsInstalledOnlyDuringEachRequest) {
  access.force = true;
  const drives::dparms* system = access.old1E;
  drive_a.FailRequest(1, 0x80);
  EXPECT_EQ(TrackIO(access, drives::kRead, 0, 0, 3, buffer.data()), 0);
  EXPECT_EQ(drive_a.vector.Get(), system);
  EXPECT_EQ(TrackIO(access, drives::kWrite, 0, 1, 3, buffer.data()), 0x80);
  EXPECT_EQ(drive_a.vector.Get(), system) << "restored after a failed request too";
  ASSERT_EQ(drive_a.requests.size(), 2u);
  for (const auto& request : drive_a.requests) EXPECT_EQ(request.table, &drives::_diskparms);
}

TEST_F(TrackIoFixture, RequestsGoToTheChosenDriveHeadAndCylinder) {
  TrackIO(access, drives::kRead, 1, 1, 79, buffer.data());
  EXPECT_TRUE(drive_a.requests.empty());
  ASSERT_EQ(drive_b.requests.size(), 1u);
  // The leading 2 is the read command; the table is the system's because force is off.
  EXPECT_EQ(drive_b.requests[0], (drives::FakeDriveBackend::Request{2, 1, 79, access.old1E}));
}

// What /f installs must describe the track sides every request moves.
TEST(DiskParmsTest, TheOwnTableDescribesTheTrackSideOfEveryRequest) {
  // The table holds a size code, not a byte count: code 2 means 128 << 2 = 512 bytes.
  EXPECT_EQ(128 << drives::_diskparms.bytespersec, drives::kSectorSize);
  EXPECT_EQ(drives::_diskparms.sectorsPerTrack, drives::kSectorsPerSide);
  EXPECT_EQ(drives::_diskparms.secondSpecify & 1, 0) << "transfers by DMA";
  EXPECT_GT(drives::_diskparms.motorStartTime, 0) << "the motor is given time to start";
}

}  // namespace
}  // namespace trakkel
