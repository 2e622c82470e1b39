#include "rescue/read/read_strategy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drives/fake_drive_backend.h"
#include "rescue/report/summary.h"
#include "tests/support/files.h"
#include "tests/support/texts.h"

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
  void Pass(int pass) override { passes.push_back(pass); }
  std::vector<int> passes;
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
    settings.force = !probe;
    Observer watching(from);
    watching.stop_at = observer.stop_at;
    tries.fill(0);
    const ReadResult result = ReadUnread(settings, from, map, image, watching, tries);
    observer.sides = watching.sides;
    observer.trying = watching.trying;
    observer.passes = watching.passes;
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
  bool probe = false;  // the tests of the passes read with --force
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

TEST_F(StrategyTest, TheGoodDataFirstThenTheFailedSidesSectorBySectorThenTheRetries) {
  drive.BadSector(kBad);  // c27 h1 s06
  drive.BadSector(1818);  // c50 h1 s01
  EXPECT_EQ(Read().end, ReadEnd::kFinished);
  EXPECT_EQ(observer.passes, (std::vector<int>{1, 2, 3}));

  // Pass 1: every side in one request; pass 2: the sectors of the two sides
  // that failed, one try each; pass 3: the two bad sectors, three retries
  // each, a reseek before each.
  std::vector<Request> expected;
  for (int side = 0; side < drives::kSides; ++side) {
    expected.push_back({2, side % 2, side / 2, drive.vector.Get(), 0});
  }
  for (const int cylinder : {27, 50}) {
    for (int sector = 1; sector <= 18; ++sector) {
      expected.push_back({2, 1, cylinder, drive.vector.Get(), sector});
    }
  }
  for (int retry = 0; retry < 3; ++retry) expected.push_back({2, 1, 27, drive.vector.Get(), 6});
  for (int retry = 0; retry < 3; ++retry) expected.push_back({2, 1, 50, drive.vector.Get(), 1});
  EXPECT_EQ(drive.requests, expected);
  std::vector<std::pair<int, int>> reseeks(3, {1, 27});
  reseeks.insert(reseeks.end(), 3, {1, 50});
  EXPECT_EQ(drive.reseeks, reseeks);
  EXPECT_EQ(observer.trying[5], "c27 h1 s06 1/4");
  EXPECT_EQ(observer.trying[36], "c27 h1 s06 2/4");
  EXPECT_EQ(observer.trying[38], "c27 h1 s06 4/4");

  EXPECT_EQ(map.Blocks(), ReadBut({kBad, 1818}));
  ExpectReadSectorsHold(drive.medium);
  EXPECT_EQ(Sector(image.bytes, kBad), std::string(512, '\xEE')) << "the bad sector was written";
  EXPECT_EQ(tries[kBad], 4);
  EXPECT_EQ(tries[kBad - 1], 1);
  EXPECT_EQ(tries[kBad - 18], 0);
  const std::vector<Observer::Side> c27_h1 = {{1, 27, SideRead::kFailedWhole},
                                              {1, 27, SideRead::kSectorBySector},
                                              {1, 27, SideRead::kSectorBySector}};
  std::vector<Observer::Side> seen;
  for (const Observer::Side& side : observer.sides) {
    if (side.head == 1 && side.cylinder == 27) seen.push_back(side);
  }
  EXPECT_EQ(seen, c27_h1);
  EXPECT_EQ(observer.sides.size(), 160u + 2u + 2u);
}

TEST_F(StrategyTest, BetweenThePassesTheMapSaysWhatIsStillToTry) {
  drive.BadSector(kBad);
  // Stopped before the first retry: the bad sector's one try is used, three
  // are to come ('/'); then -r 0 ends it with no third pass ('-').
  observer.stop_at = 160 + 18;
  EXPECT_EQ(Read().end, ReadEnd::kStopped);
  EXPECT_EQ(observer.passes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(map.BlocksIn(drives::SectorPosition(kBad), 512),
            (Blocks{{drives::SectorPosition(kBad), 512, '/'}}));
  observer.stop_at = -1;
  FakeDriveBackend again(drive.medium);
  again.BadSector(kBad);
  EXPECT_EQ(ReadWith(again, 0).end, ReadEnd::kFinished);
  EXPECT_EQ(observer.passes, (std::vector<int>{1, 2}));
  EXPECT_EQ(again.requests, (std::vector<Request>{{2, 1, 27, drive.vector.Get(), 6}}));
  EXPECT_EQ(map.Blocks(), ReadBut({kBad}));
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
  // s03 is tried once in pass 2 and three times in pass 3, s04 to s10 not
  // at all.
  EXPECT_EQ(sectors_asked, (std::vector<int>{0, 1, 2, 3, 11, 12, 13, 14, 15, 16, 17, 18, 3, 3, 3}));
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
  // The untried side first, in one request; then the sectors.
  std::vector<Request> expected = {{2, 1, 79, drive.vector.Get(), 0}};
  for (const int lba : {kBad, 1818}) {
    const drives::SectorPlace at = drives::PlaceOf(lba);
    expected.push_back({2, at.head, at.cylinder, drive.vector.Get(), at.sector});
  }
  for (int sector = 1; sector <= 18; ++sector) {
    expected.push_back({2, 0, 70, drive.vector.Get(), sector});
  }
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

  // Requests and reseeks are counted together. Pass 1: the 160 sides
  // (0-159), c27 h1's fails (55), c50 h1's (101). Pass 2: c27 h1's sectors
  // (160-177), sector 6 fails (165); c50 h1's (178-195), sector 1 fails
  // once more (178). Pass 3: a reseek (196) and a retry (197) of c27 h1 s06,
  // three times (196-201); a reseek (202), and c50 h1 s01 reads (203). A
  // stop before each of those:
  for (const int stop_at : {0, 40, 55, 101, 160, 165, 178, 196, 197, 202, 203}) {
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
    // Request 55 is the side of the bad sector; 165 the read of sector 6
    // in pass 2.
    failing.FailRequest(c.on_sector_read ? 165 : 55, c.status);
    map = images::RescueMap();
    const ReadResult result = ReadWith(failing);
    EXPECT_EQ(result.end, c.end) << int(c.status);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.lba, c.on_sector_read ? kBad : kBad - 5);
    EXPECT_EQ(failing.requests.size(), c.on_sector_read ? 166u : 56u);
    EXPECT_EQ(map.BytesWith('+'),
              c.on_sector_read ? drives::kDiskBytes - 13 * 512 : drives::SectorPosition(kBad - 5));
  }
}

TEST_F(StrategyTest, AMediumEndingInsideATrackSideEndsWithWhatItHolds) {
  FakeDriveBackend short_disk(drive.medium.substr(
      0, 40 * 18432));  // Read with --force: a 720K disk's size stops no such reading.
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

// The probe before pass 1 of a disk of which nothing is read yet.
struct ProbeTest : StrategyTest {
  ProbeTest() { probe = true; }
  static std::vector<Request> Probed(std::size_t count) {
    std::vector<Request> probed;
    for (const int cylinder : {0, 40, 79}) {
      for (const int head : {0, 1}) probed.push_back({2, head, cylinder, nullptr, 1});
    }
    probed.resize(count);
    return probed;
  }
  std::vector<Request> Asked(const FakeDriveBackend& from, std::size_t count) const {
    std::vector<Request> asked(from.requests.begin(),
                               from.requests.begin() + std::min(count, from.requests.size()));
    for (Request& request : asked) request.table = nullptr;
    return asked;
  }
};

TEST_F(ProbeTest, ADiskOfWhichNoProbedSectorReadsEndsAfterSixRequests) {
  for (int lba = 0; lba < drives::kSectors; ++lba) drive.BadSector(lba);
  const ReadResult result = Read();
  EXPECT_EQ(result.end, ReadEnd::kNoSectorFound);
  EXPECT_EQ(Asked(drive, 99), Probed(6));
  EXPECT_TRUE(drive.reseeks.empty());
  EXPECT_EQ(map.Blocks(), (Blocks{{0, drives::kDiskBytes, '?'}}));
  EXPECT_EQ(image.writes, 0);
  EXPECT_TRUE(observer.passes.empty());
  // Each probed sector had its one try, and the summary says so.
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    const bool probed = lba % 18 == 0 && (lba / 36 == 0 || lba / 36 == 40 || lba / 36 == 79);
    ASSERT_EQ(tries[lba], probed ? 1 : 0) << drives::SectorName(lba);
  }
  EXPECT_EQ(SummaryText(map, tries, 0.5), "\nRead 0 of 1,474,560 bytes; 2880 sectors unread:\n" +
                                              testing_support::kProbedSectorsUnread +
                                              "Time: 0.5 s\n");
}

TEST_F(ProbeTest, OneProbedSectorReadStartsThePasses) {
  struct Case {
    std::string medium;  // "" the pattern disk
    std::set<int> bad;
    std::size_t probed;
  };
  std::set<int> all_but_last;
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    if (lba != drives::Lba(1, 79, 1)) all_but_last.insert(lba);
  }
  const Case cases[] = {
      {"", {}, 1},
      {"", {0, 18, drives::Lba(0, 40, 1), drives::Lba(1, 40, 1)}, 5},
      {"", all_but_last, 6},
      {drive.medium.substr(0, 50 * 18432), {0}, 2},  // a medium that ends early
  };
  for (const Case& c : cases) {
    FakeDriveBackend disk(c.medium.empty() ? drive.medium : c.medium);
    for (const int lba : c.bad) disk.BadSector(lba);
    map = images::RescueMap();
    ReadWith(disk, 0);
    SCOPED_TRACE(c.probed);
    EXPECT_EQ(Asked(disk, c.probed), Probed(c.probed));
    EXPECT_EQ(disk.requests.at(c.probed), (Request{2, 0, 0, disk.vector.Get(), 0}));
    EXPECT_EQ(observer.passes.front(), 1);
    ExpectReadSectorsHold(drive.medium);
    // The passes tried the probed sectors that failed as any others: one
    // try each, the probe's not counted.
    for (const int lba : c.bad) ASSERT_EQ(tries[lba], 1) << drives::SectorName(lba);
  }
}

TEST_F(ProbeTest, A720KMediumEndsAtTheFirstRequest) {
  FakeDriveBackend small(std::string(737280, 'D'));
  const ReadResult result = ReadWith(small);
  EXPECT_EQ(result.end, ReadEnd::kDisk720K);
  EXPECT_EQ(small.requests.size(), 1u);
  EXPECT_EQ(map.BytesWith('?'), drives::kDiskBytes);
}

TEST_F(ProbeTest, ForceAResumeOrAnotherStatusGoesPastTheProbe) {
  // --force: every sector of an all-bad disk has all its tries.
  for (int lba = 0; lba < drives::kSectors; ++lba) drive.BadSector(lba);
  probe = false;
  EXPECT_EQ(Read(1).end, ReadEnd::kFinished);
  EXPECT_EQ(drive.requests.size(), 160u + 2u * drives::kSectors);
  EXPECT_EQ(map.Blocks(), (Blocks{{0, drives::kDiskBytes, '-'}}));

  // A map that lists a sector read: the disk was found before.
  probe = true;
  FakeDriveBackend resumed(drive.medium);
  map = images::RescueMap();
  map.Set(0, 512, '+');
  ReadWith(resumed);
  // Pass 1 begins with the first side untried, no probe.
  EXPECT_EQ(resumed.requests.front(), (Request{2, 1, 0, resumed.vector.Get(), 0}));

  // No disk in the drive ends the probe as it ends a reading.
  FakeDriveBackend empty(drive.medium);
  empty.FailRequest(0, 0x80);
  map = images::RescueMap();
  EXPECT_EQ(ReadWith(empty).end, ReadEnd::kNoDisk);
  EXPECT_EQ(empty.requests.size(), 1u);
  EXPECT_EQ(tries[0], 0) << "nothing of a disk was tried";
}

}  // namespace
}  // namespace rescue
