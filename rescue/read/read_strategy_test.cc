#include "rescue/read/read_strategy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drives/fake_drive_backend.h"
#include "tests/support/files.h"

namespace rescue {
namespace {

using drives::FakeDriveBackend;
using Request = FakeDriveBackend::Request;
using Blocks = std::vector<images::MapBlock>;

constexpr int kBad = 995;  // c27 h1 s06

// The image in memory; a write can be made to fail.
class MemoryImage : public ImageWriter {
 public:
  MemoryImage() : bytes(drives::kDiskBytes, '\xEE') {}
  bool WriteAt(std::int64_t pos, const std::uint8_t* data, std::size_t size) override {
    if (writes++ == fail_at) return false;
    bytes.replace(static_cast<std::size_t>(pos), size, reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string bytes;
  int writes = 0;
  int fail_at = -1;
};

// Records the sides done; stops before request number `stop_at` of the drive.
class Observer : public ReadObserver {
 public:
  explicit Observer(const FakeDriveBackend& drive) : drive_(drive) {}
  bool GoOn() override {
    return stop_at < 0 || drive_.requests.size() + drive_.reseeks.size() < std::size_t(stop_at);
  }
  void Trying(int lba, int attempt, int attempts) override {
    trying.push_back(drives::SectorName(lba) + " " + std::to_string(attempt) + "/" +
                     std::to_string(attempts));
  }
  bool SideDone(int head, int cylinder, SideRead how) override {
    if (how != SideRead::kUntouched) sides.push_back({head, cylinder, how});
    return true;
  }
  struct Side {
    int head, cylinder;
    SideRead how;
    bool operator==(const Side&) const = default;
  };
  std::vector<Side> sides;
  std::vector<std::string> trying;
  int stop_at = -1;

 private:
  const FakeDriveBackend& drive_;
};

std::string Sector(const std::string& disk, int lba) {
  return disk.substr(static_cast<std::size_t>(lba) * 512, 512);
}

// The map of a disk read whole but for the sectors given, marked '-'.
Blocks ReadBut(const std::set<int>& bad) {
  images::RescueMap map;
  map.Set(0, drives::kDiskBytes, '+');
  for (const int lba : bad) map.Set(drives::SectorPosition(lba), 512, '-');
  return map.Blocks();
}

// One reading, from the fake drive into a memory image.
struct StrategyRun {
  StrategyRun() : drive(testing_support::PatternDisk()), observer(drive) {}

  ReadResult Read(int retries = 3) { return ReadWith(drive, retries); }
  ReadResult ReadWith(FakeDriveBackend& from, int retries = 3) {
    settings.retries = retries;
    Observer watching(from);
    watching.stop_at = observer.stop_at;
    tries.fill(0);
    const ReadResult result = ReadUnread(settings, from, map, image, watching, tries);
    observer.sides = watching.sides;
    observer.trying = watching.trying;
    return result;
  }
  // Every sector the map lists as read holds the disk's bytes.
  void ExpectReadSectorsHold(const std::string& disk) {
    for (int lba = 0; lba < drives::kSectors; ++lba) {
      if (map.Sector(lba) != images::SectorState::kRead) continue;
      ASSERT_EQ(Sector(image.bytes, lba), Sector(disk, lba)) << drives::SectorName(lba);
    }
  }

  Settings settings;
  FakeDriveBackend drive;
  Observer observer;
  images::RescueMap map;
  MemoryImage image;
  Tries tries{};
};

struct StrategyTest : ::testing::Test, StrategyRun {};

TEST_F(StrategyTest, AGoodDiskIsReadInOneRequestPerTrackSide) {
  const ReadResult result = Read();
  EXPECT_EQ(result.end, ReadEnd::kFinished);
  ASSERT_EQ(drive.requests.size(), 160u);
  for (int side = 0; side < drives::kSides; ++side) {
    EXPECT_EQ(drive.requests[side], (Request{2, side % 2, side / 2, drive.vector.Get(), 0}));
  }
  EXPECT_TRUE(drive.reseeks.empty());
  EXPECT_TRUE(image.bytes == drive.medium);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, drives::kDiskBytes, '+'}}));
  ASSERT_EQ(observer.sides.size(), 160u);
  EXPECT_EQ(observer.sides[55], (Observer::Side{1, 27, SideRead::kWhole}));
}

TEST_F(StrategyTest, AFailedTrackSideIsReadSectorBySectorAndABadSectorRetriedAfterAReseek) {
  drive.BadSector(kBad);
  EXPECT_EQ(Read().end, ReadEnd::kFinished);

  // Cylinder 27 head 1: the side's request, sectors 1 to 5, sector 6 four
  // times with a reseek before each retry, sectors 7 to 18.
  std::vector<int> sectors_asked;
  for (const Request& request : drive.requests) {
    if (request.cylinder == 27 && request.head == 1) sectors_asked.push_back(request.sector);
  }
  EXPECT_EQ(sectors_asked, (std::vector<int>{0, 1, 2,  3,  4,  5,  6,  6,  6,  6,  7,
                                             8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(drive.reseeks, (std::vector<std::pair<int, int>>(3, {1, 27})));
  EXPECT_EQ(drive.requests.size(), 160u + 21u);
  EXPECT_EQ(observer.trying[5], "c27 h1 s06 1/4");
  EXPECT_EQ(observer.trying[8], "c27 h1 s06 4/4");

  EXPECT_EQ(map.Blocks(), ReadBut({kBad}));
  ExpectReadSectorsHold(drive.medium);
  EXPECT_EQ(Sector(image.bytes, kBad), std::string(512, '\xEE')) << "the bad sector was written";
  EXPECT_EQ(tries[kBad], 4);
  EXPECT_EQ(tries[kBad - 1], 1);
  EXPECT_EQ(tries[kBad - 18], 0);
  EXPECT_EQ(observer.sides[55], (Observer::Side{1, 27, SideRead::kSectorBySector}));
}

TEST_F(StrategyTest, RetriesAndTransientSectors) {
  // A transient sector fails `failing` reads, the side's request included.
  struct Case {
    int failing;  // -1: never reads
    int retries;
    bool read;
    int tries;  // sector reads of it
    int reseeks;
  };
  const Case cases[] = {
      {1, 3, true, 1, 0},   // only the side's request failed
      {2, 3, true, 2, 1},   // read on the first retry
      {4, 3, true, 4, 3},   // on the last
      {5, 3, false, 4, 3},  // one failure too many
      {-1, 0, false, 1, 0}, {2, 0, false, 1, 0}, {-1, 7, false, 8, 7},
  };
  for (const Case& c : cases) {
    FakeDriveBackend transient(drive.medium);
    transient.BadSector(kBad, c.failing);
    map = images::RescueMap();
    ReadWith(transient, c.retries);
    SCOPED_TRACE("failing " + std::to_string(c.failing) + ", retries " + std::to_string(c.retries));
    EXPECT_EQ(map.Sector(kBad), c.read ? images::SectorState::kRead : images::SectorState::kBad);
    EXPECT_EQ(tries[kBad], c.tries);
    EXPECT_EQ(transient.reseeks.size(), std::size_t(c.reseeks));
    ExpectReadSectorsHold(drive.medium);
  }
}

TEST_F(StrategyTest, BadSectorsAcrossACylinderAndAWholeSide) {
  const std::set<int> bad = {1817, 1818, 1819};  // c50 h0 s18, c50 h1 s01 and s02
  for (const int lba : bad) drive.BadSector(lba);
  for (int lba = 2000; lba < 2018; ++lba) drive.BadSector(lba);  // all of c55 h1... and c56 h0
  EXPECT_EQ(Read(1).end, ReadEnd::kFinished);
  std::set<int> all = bad;
  for (int lba = 2000; lba < 2018; ++lba) all.insert(lba);
  EXPECT_EQ(map.Blocks(), ReadBut(all));
  ExpectReadSectorsHold(drive.medium);
  for (const int lba : all) EXPECT_EQ(tries[lba], 2) << drives::SectorName(lba);
}

// A device of 4,096-byte blocks: a read moves eight sectors as one, and
// when one of them is bad, all eight fail.
class BlockDrive : public FakeDriveBackend {
 public:
  using FakeDriveBackend::FakeDriveBackend;
  drives::SectorRange ReadUnit(int head, int cylinder, int sector) const override {
    const int first = drives::Lba(head, cylinder, sector) / 8 * 8;
    return {first, first + 7};
  }
};

TEST_F(StrategyTest, ASectorGivenUpTakesTheRestOfItsReadUnitWithIt) {
  BlockDrive blocks(drive.medium);
  for (int lba = 992; lba < 1000; ++lba) blocks.BadSector(lba);  // c27 h1 s03 to s10
  EXPECT_EQ(ReadWith(blocks).end, ReadEnd::kFinished);
  std::vector<int> sectors_asked;
  for (const Request& request : blocks.requests) {
    if (request.cylinder == 27 && request.head == 1) sectors_asked.push_back(request.sector);
  }
  // s03 is tried four times, s04 to s10 not at all.
  EXPECT_EQ(sectors_asked, (std::vector<int>{0, 1, 2, 3, 3, 3, 3, 11, 12, 13, 14, 15, 16, 17, 18}));
  std::set<int> unit;
  for (int lba = 992; lba < 1000; ++lba) unit.insert(lba);
  EXPECT_EQ(map.Blocks(), ReadBut(unit));
  for (const int lba : unit) EXPECT_EQ(tries[lba], 4) << lba;
  ExpectReadSectorsHold(drive.medium);
}

TEST_F(StrategyTest, AResumeReadsOnlyWhatTheMapListsAsUnread) {
  map = images::RescueMap::FromBlocks(ReadBut({kBad, 1818}));
  map.Set(drives::SectorPosition(drives::FirstLba(0, 70)), drives::kTrackSideSize,
          '*');  // its request failed before
  map.Set(drives::SectorPosition(drives::FirstLba(1, 79)), drives::kTrackSideSize,
          '?');  // never tried
  image.bytes = drive.medium;
  for (const images::MapBlock& block : map.Blocks()) {
    if (block.status != '+') image.bytes.replace(block.pos, block.size, block.size, 'Z');
  }
  EXPECT_EQ(Read().end, ReadEnd::kFinished);
  std::vector<Request> expected;
  for (const int lba : {kBad, 1818}) {
    const drives::SectorPlace at = drives::PlaceOf(lba);
    expected.push_back({2, at.head, at.cylinder, drive.vector.Get(), at.sector});
  }
  for (int sector = 1; sector <= 18; ++sector) {
    expected.push_back({2, 0, 70, drive.vector.Get(), sector});
  }
  expected.push_back({2, 1, 79, drive.vector.Get(), 0});
  EXPECT_EQ(drive.requests, expected);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, drives::kDiskBytes, '+'}}));
  EXPECT_TRUE(image.bytes == drive.medium);
  EXPECT_EQ(image.writes, 2 + 18 + 1);  // nothing else was written
}

TEST_F(StrategyTest, ASecondDriveWithOtherBadSectorsFillsTheGaps) {
  drive.BadSector(kBad);
  drive.BadSector(1818);
  Read();
  FakeDriveBackend second(drive.medium);
  second.BadSector(1818);
  second.BadSector(2000);  // read already: never asked for
  ReadWith(second);
  EXPECT_EQ(second.requests.size(), 1u + 4u);
  EXPECT_EQ(map.Blocks(), ReadBut({1818}));
  ExpectReadSectorsHold(drive.medium);
}

TEST_F(StrategyTest, OnlyTheBytesNotYetReadAreWritten) {
  // ddrescue's maps may cut a sector: here 100 bytes of sector 2 are read.
  map.Set(0, drives::kDiskBytes, '+');
  map.Set(1024 + 100, 412, '?');
  image.bytes.assign(drive.medium);
  image.bytes.replace(1024, 100, std::string(100, 'K'));  // what the earlier read gave
  EXPECT_EQ(Read().end, ReadEnd::kFinished);
  EXPECT_EQ(drive.requests, (std::vector<Request>{{2, 0, 0, drive.vector.Get(), 3}}));
  EXPECT_EQ(image.bytes.substr(1024, 100), std::string(100, 'K'));
  EXPECT_EQ(image.bytes.substr(1124, 412), drive.medium.substr(1124, 412));
  EXPECT_EQ(map.Blocks(), (Blocks{{0, drives::kDiskBytes, '+'}}));
}

TEST_F(StrategyTest, AStopComesBeforeTheNextRequestAndAResumeEndsAlike) {
  drive.BadSector(kBad);
  drive.BadSector(1818, 2);
  FakeDriveBackend whole_run(drive.medium);
  whole_run.BadSector(kBad);
  whole_run.BadSector(1818, 2);
  StrategyRun uninterrupted;
  uninterrupted.ReadWith(whole_run);

  // Requests and reseeks are counted together: 55 sides read, then c27 h1
  // fails (55), its sectors 1 to 5 read (56-60), sector 6 fails (61), a
  // reseek (62), its retry (63) ...; c50 h1's side fails (125), its sector 1
  // fails once (126), a reseek (127), the retry reads (128); the last side
  // is request 203. A stop before each of those:
  for (const int stop_at : {0, 40, 55, 60, 62, 63, 126, 127, 128, 203}) {
    FakeDriveBackend interrupted(drive.medium);
    interrupted.BadSector(kBad);
    interrupted.BadSector(1818, 2);
    map = images::RescueMap();
    image = MemoryImage();
    observer.stop_at = stop_at;
    EXPECT_EQ(ReadWith(interrupted).end, ReadEnd::kStopped) << stop_at;
    EXPECT_EQ(interrupted.requests.size() + interrupted.reseeks.size(), std::size_t(stop_at));
    ExpectReadSectorsHold(drive.medium);
    observer.stop_at = -1;
    EXPECT_EQ(ReadWith(interrupted).end, ReadEnd::kFinished) << stop_at;
    EXPECT_EQ(map.Blocks(), uninterrupted.map.Blocks()) << stop_at;
    EXPECT_EQ(Sector(image.bytes, kBad), std::string(512, '\xEE'));
    ExpectReadSectorsHold(drive.medium);
  }
}

TEST_F(StrategyTest, StatusesOtherThanABadSectorEndTheReading) {
  struct Case {
    std::uint8_t status;
    bool on_sector_read;
    ReadEnd end;
  };
  const Case cases[] = {
      {0x80, false, ReadEnd::kNoDisk},      {0x06, false, ReadEnd::kDiskChanged},
      {0x20, false, ReadEnd::kDriveFailed}, {0x80, true, ReadEnd::kNoDisk},
      {0x06, true, ReadEnd::kDiskChanged},  {0x04, true, ReadEnd::kNoSuchSector},
      {0x20, true, ReadEnd::kDriveFailed},
  };
  for (const Case& c : cases) {
    FakeDriveBackend failing(drive.medium);
    failing.BadSector(kBad);
    // Request 55 is the side of the bad sector; 61 the read of sector 6.
    failing.FailRequest(c.on_sector_read ? 61 : 55, c.status);
    map = images::RescueMap();
    const ReadResult result = ReadWith(failing);
    EXPECT_EQ(result.end, c.end) << int(c.status);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.lba, c.on_sector_read ? kBad : kBad - 5);
    EXPECT_EQ(failing.requests.size(), c.on_sector_read ? 62u : 56u);
    EXPECT_EQ(map.BytesWith('+'), drives::SectorPosition(c.on_sector_read ? kBad : kBad - 5));
  }
}

TEST_F(StrategyTest, AMediumEndingInsideATrackSideEndsWithWhatItHolds) {
  FakeDriveBackend short_disk(drive.medium.substr(0, 40 * 18432));
  const ReadResult result = ReadWith(short_disk);
  EXPECT_EQ(result.end, ReadEnd::kNoSuchSector);
  EXPECT_EQ(result.lba, drives::FirstLba(0, 40));
  EXPECT_EQ(map.BytesWith('+'), 40 * 18432);
  // The side's request gave 0x04; its first sector read ended the run.
  EXPECT_EQ(short_disk.requests.back(), (Request{2, 0, 40, drive.vector.Get(), 1}));
}

TEST_F(StrategyTest, AFailedWriteIntoTheImageEndsTheReadingUnmarked) {
  image.fail_at = 10;
  const ReadResult result = Read();
  EXPECT_EQ(result.end, ReadEnd::kImageFailed);
  EXPECT_EQ(result.lba, 10 * 18);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, 10 * drives::kTrackSideSize, '+'},
                                  {10 * drives::kTrackSideSize,
                                   drives::kDiskBytes - 10 * drives::kTrackSideSize, '?'}}));
}

}  // namespace
}  // namespace rescue
