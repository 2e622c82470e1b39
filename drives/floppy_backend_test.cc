/*
 * Checks the floppy back end with no drive present: a regular file takes the place of the disk,
 * and a fake control supplies the driver's state, format and error thresholds and records the
 * calls it gets. The helpers that convert a table, find a track side and judge the drive's state
 * come first, in tables of cases. The fixture tests then drive requests and compare both the
 * status and the exact order of recorded calls, emptying the record between steps so that each
 * comparison covers only what came after the last look. The closing tests use a path with no
 * device and real device nodes.
 */
#include "drives/floppy_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "drives/block_device_backend.h"
#include "drives/drive_backend.h"
#include "drives/drive_binding.h"
#include "drives/fake_floppy_control.h"
#include "drives/floppy_format.h"
#include "drives/image_backend.h"
#include "tests/support/files.h"

namespace drives {
namespace {

// The driver's own entries for the formats a 3.5" HD drive detects.
FloppyFormat Format(unsigned size, unsigned sect, unsigned head, unsigned track,
                    unsigned stretch = 0, unsigned char rate = 0) {
  FloppyFormat format;
  format.size = size;
  format.sect = sect;
  format.head = head;
  format.track = track;
  format.stretch = stretch;
  format.rate = rate;
  return format;
}
// The size counts 512-byte sectors over the whole disk: 18 x 2 x 80 = 2,880, and 9 x 2 x 80 =
// 1,440 for the 720 KB disk.
const FloppyFormat k1440 = Format(2880, 18, 2, 80);
const FloppyFormat k720 = Format(1440, 9, 2, 80, 0, 0x02);
const FloppyFormat k1680 = Format(3360, 21, 2, 80);

TEST(FloppyFormatFrom, TheImagersTableIsTheDriversHdFormatWithItsOwnGapsAndStepRate) {
  const FloppyFormat format = FloppyFormatFrom(_diskparms);
  EXPECT_EQ(format.size, 2880u);
  EXPECT_EQ(format.sect, 18u);
  EXPECT_EQ(format.head, 2u);
  EXPECT_EQ(format.track, 80u);
  EXPECT_EQ(format.stretch, 0u);
  EXPECT_EQ(format.gap, 0x1B);
  EXPECT_EQ(format.rate, 0x00) << "500 kbit/s, 512-byte sectors";
  // This and the gap below differ from the 0xcf and 0x6c that the fake control starts with, so a
  // test can tell the table's format from the detected one.
  EXPECT_EQ(format.spec1, 0xAF);
  EXPECT_EQ(format.fmt_gap, 0x65);
  // Head 1 of cylinder 79 is side 79 x 2 + 1 = 159, the last one, so it starts one side of 9,216
  // bytes before the end.
  EXPECT_EQ(FloppySideOffset(format, 1, 79), 1474560 - 9216);
}

TEST(FloppyFormatFrom, TakesTheSectorSizeAndCountFromTheTable) {
  // A copy is changed, because the other tests compare against _diskparms itself.
  dparms table = _diskparms;
  table.bytespersec = 3;  // 1,024 bytes
  table.sectorsPerTrack = 9;
  const FloppyFormat format = FloppyFormatFrom(table);
  // The sector size sits in bits 3 to 5 of the rate, counted from 512 bytes: code 2 gives 0x00 and
  // code 3 gives 0x08.
  EXPECT_EQ(format.rate, 0x08);
  EXPECT_EQ(format.sect, 9u);
  EXPECT_EQ(format.size, 9u * 2 * 80);
}

TEST(FloppySideOffset, WhereEachTrackSideLiesOrThatItIsNotThere) {
  // A side starts at (cylinder x heads + head) x sectors x 512, with the heads and sectors of the
  // disk's own format. With 21 sectors, head 1 of cylinder 3 is side 7 and starts at 7 x 10,752 =
  // 75,264; on a single-sided disk cylinder 2 is side 2.
  struct Case {
    const char* what;
    FloppyFormat format;
    int head, cylinder;
    // No offset means that the 18 sectors of 512 bytes are not all there in the expected places.
    // With a size of 2,000 sectors, cylinder 56 would start at sector 56 x 36 = 2,016, past the
    // end.
    std::optional<off_t> offset;
  } cases[] = {
      {"1.44 MB, first side", k1440, 0, 0, 0},
      {"1.44 MB, head 1", k1440, 1, 0, 9216},
      {"1.44 MB, cylinder 41 head 0", k1440, 0, 41, 82 * 9216},
      {"1.44 MB, last side", k1440, 1, 79, 159 * 9216},
      {"720 KB: 9 sectors", k720, 0, 0, std::nullopt},
      {"720 KB: nor any later side", k720, 1, 79, std::nullopt},
      {"1.68 MB: sectors 1-18 of 21", k1680, 1, 3, (3 * 2 + 1) * 21 * 512},
      {"single-sided: no head 1", Format(1440, 18, 1, 80), 1, 0, std::nullopt},
      {"single-sided: head 0", Format(1440, 18, 1, 80), 0, 2, 2 * 9216},
      {"40 cylinders only", Format(1440, 18, 2, 40), 0, 40, std::nullopt},
      {"size shorter than the cylinders", Format(2000, 18, 2, 80), 0, 56, std::nullopt},
      {"double steps", Format(2880, 18, 2, 80, kFloppyStretchDouble), 0, 0, std::nullopt},
      {"swapped sides", Format(2880, 18, 2, 80, kFloppySwapSides), 0, 0, std::nullopt},
      {"sectors counted from 0", Format(2880, 18, 2, 80, kFloppyZeroBased), 0, 0, std::nullopt},
      {"1,024-byte sectors", Format(2880, 18, 2, 80, 0, 0x08), 0, 0, std::nullopt},
      {"2M format", Format(2880, 18, 2, 80, 0, kFloppyRate2M), 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloppySideOffset(c.format, c.head, c.cylinder), c.offset) << c.what;
  }
}

// The default generation equals the 5 that the test passes as the one the disk was opened on, so
// only a case naming another number counts as a swapped disk.
FloppyDriveState State(unsigned long flags, int generation = 5) {
  FloppyDriveState state;
  state.flags = flags;
  state.generation = generation;
  return state;
}

TEST(FloppyStateStatus, ChangedDiskAndWriteProtectionFromTheDriversFlags) {
  // A change of disk outranks write protection: with both present a write reports the change.
  // Protection matters to writes only, and a different generation is a change even with no flag
  // set.
  struct Case {
    const char* what;
    FloppyDriveState state;
    int command;
    std::uint8_t status;
  } cases[] = {
      {"writable disk, write", State(kFloppyDiskWritable), kWrite, kStatusOk},
      {"protected disk, read", State(0), kRead, kStatusOk},
      {"protected disk, verify", State(0), kVerify, kStatusOk},
      {"protected disk, write", State(0), kWrite, kStatusWriteProtected},
      {"disk changed", State(kFloppyDiskWritable | kFloppyDiskChanged), kRead, kStatusDiskChanged},
      {"change line seen", State(kFloppyDiskWritable | kFloppyVerify), kWrite, kStatusDiskChanged},
      {"changed and protected", State(kFloppyDiskChanged), kWrite, kStatusDiskChanged},
      {"another generation", State(kFloppyDiskWritable, 6), kRead, kStatusDiskChanged},
      {"twaddle and new-change flags", State(kFloppyNeedTwaddle | kFloppyDiskNewChange), kRead,
       kStatusOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloppyStateStatus(c.state, 5, c.command), c.status) << c.what;
  }
}

// Only the sign counts: zero, positive or negative. The 3 guards against a test for exactly 1.
TEST(FloppyRestoreOf, KeepDataTellsWhatTheDriverHad) {
  EXPECT_EQ(FloppyRestoreOf(0), FloppyRestore::kAutodetect);
  EXPECT_EQ(FloppyRestoreOf(1), FloppyRestore::kSetForDisk);
  EXPECT_EQ(FloppyRestoreOf(3), FloppyRestore::kSetForDisk);
  EXPECT_EQ(FloppyRestoreOf(-1), FloppyRestore::kSetForDrive);
}

// The back end over a regular file that stands in for the disk, with the
// driver's state and settings in a fake control.
struct FloppyBackendTest : ::testing::Test {
  FloppyBackendTest() { testing_support::WriteFile(disk, testing_support::PatternDisk(4)); }
  FloppyBackend& Backend(Access access = Access::kReadOnly) {
    // The old back end goes before the fake is reset: its destructor still puts settings back
    // through the fake, and those calls would otherwise land in the new record and state.
    backend.reset();
    fake = FakeFloppyControl();
    // The back end owns only the forwarder, which refers to the fake. The calls made during
    // destruction can therefore still be read after backend.reset().
    backend = std::make_unique<FloppyBackend>(disk, access,
                                              std::make_unique<ForwardingFloppyControl>(fake));
    return *backend;
  }
  std::string Buffer(std::size_t size = 9216) const { return std::string(buffer, buffer + size); }
  // The calls since the last look.
  std::vector<std::string> Taken() {
    std::vector<std::string> calls;
    // The swap leaves the fake's record empty, so the next look starts from nothing.
    calls.swap(fake.calls);
    return calls;
  }

  testing_support::TempDir dir;
  // Built from dir, so it has to stay declared after it.
  std::string disk = dir / "disk";
  FakeFloppyControl fake;
  FakeFloppyControl* control = &fake;
  // Declared after the fake so that it is destroyed first; its destructor still calls into the
  // fake.
  std::unique_ptr<FloppyBackend> backend;
  std::uint8_t buffer[9216];
};

using Calls = std::vector<std::string>;

TEST_F(FloppyBackendTest, TrackSidesAndSectorsAtTheirOffsetsInTheDetectedFormat) {
  FloppyBackend& drive = Backend();
  ASSERT_EQ(drive.Read(1, 40, buffer), kStatusOk);
  EXPECT_EQ(Buffer(), testing_support::PatternTrackSide(40, 1, 4));
  // Sector numbers start at 1, so sector 9 lies 8 x 512 bytes into side 6, at 55,296 + 4,096 =
  // 59,392.
  ASSERT_EQ(drive.ReadSector(0, 3, 9, buffer), kStatusOk);
  EXPECT_EQ(Buffer(512), testing_support::PatternTrackSide(3, 0, 4).substr(8 * 512, 512));
  EXPECT_EQ(drive.MediumSize(), 1474560u);
  control->format = k720;
  EXPECT_EQ(drive.Read(0, 0, buffer), kStatusSectorNotFound) << "a 720 KB disk";
  // The fake's disk is writable, so this status comes from the read-only open. Prepare checks that
  // before it looks at the format, which would otherwise give sector not found here too.
  EXPECT_EQ(drive.Write(0, 0, buffer), kStatusWriteProtected) << "opened for reading";
}

// Single sectors are read with the driver trying once, so each retry is the
// caller's; track sides with the driver's own retries; and the driver's own
// thresholds are back at the end.
TEST_F(FloppyBackendTest, SectorReadsTryOnceAndTheThresholdsComeBack) {
  FloppyBackend& drive = Backend();
  ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);
  // A request that opens the disk asks for the state; later ones poll instead. A track side needs
  // no change of thresholds, so they are not even read.
  EXPECT_EQ(Taken(), (Calls{"state", "getprm"}));
  for (int sector = 1; sector <= 18; ++sector) {
    ASSERT_EQ(drive.ReadSector(0, 5, sector, buffer), kStatusOk);
  }
  // Only the first of the 18 sector reads saves the thresholds and lowers the abort count to 0;
  // the other 17 find it already done.
  Calls expected = {"poll", "getmaxerrs", "setmaxerrs 0", "getprm"};
  for (int sector = 2; sector <= 18; ++sector) expected.insert(expected.end(), {"poll", "getprm"});
  EXPECT_EQ(Taken(), expected);
  EXPECT_EQ(control->limits.abort, 0u);
  ASSERT_EQ(drive.Read(1, 5, buffer), kStatusOk);
  EXPECT_EQ(control->limits, (FloppyErrorLimits{3, 1, 2, 0, 2}));
  // Lowers the thresholds once more, since the track side read has just put them back and the
  // destructor would have nothing to restore.
  ASSERT_EQ(drive.ReadSector(1, 6, 1, buffer), kStatusOk);
  Taken();
  backend.reset();
  EXPECT_EQ(Taken(), (Calls{"setmaxerrs 3"}));
  EXPECT_EQ(control->limits, (FloppyErrorLimits{3, 1, 2, 0, 2}));
}

TEST_F(FloppyBackendTest, AReseekDropsTheTrackBufferAndReadsFarAway) {
  FloppyBackend& drive = Backend();
  ASSERT_EQ(drive.ReadSector(0, 10, 4, buffer), kStatusOk);
  Taken();
  EXPECT_EQ(drive.Reseek(0, 10), kStatusOk);
  // The first flush makes the far read go to the disk, and the second drops what that read left in
  // the buffer. The read itself goes to the file, so the fake does not record it.
  EXPECT_EQ(Taken(), (Calls{"poll", "getprm", "flush", "flush"}))
      << "the far read (cylinder 79) keeps the one attempt of the sector reads";
  EXPECT_EQ(control->limits.abort, 0u);
}

// With /f the table goes in at the first request and the driver's own
// parameters come back once, when the back end goes.
TEST_F(FloppyBackendTest, TheTableOfFGoesInOnceForTheWholeRun) {
  FloppyBackend& drive = Backend();
  ParamVector& vector = drive.Vector();
  const dparms* saved = vector.Get();
  for (int cylinder = 0; cylinder < 80; ++cylinder) {
    for (int head = 0; head < 2; ++head) {
      // Swapping the table in and out around each request does not reach the driver by itself:
      // Prepare settles the difference when a request runs. That is why 160 reads cost a single
      // setprm.
      vector.Set(&_diskparms);
      ASSERT_EQ(drive.Read(head, cylinder, buffer), kStatusOk);
      vector.Set(saved);
    }
  }
  Calls calls = Taken();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "setprm"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clrprm"), 0);
  EXPECT_EQ(control->format, FloppyFormatFrom(_diskparms));
  EXPECT_EQ(vector.Get(), saved);
  backend.reset();
  // The format found earlier is set again rather than cleared; a clrprm would leave the fake with
  // an empty format and fail the comparison below.
  EXPECT_EQ(Taken(), (Calls{"poll", "setprm"}));
  EXPECT_EQ(control->format, FakeFloppyControl().format) << "the format the driver had found";
}

TEST_F(FloppyBackendTest, AChangedDiskOnceThenTheNewOneWithTheTableAppliedAgain) {
  FloppyBackend& drive = Backend();
  ParamVector& vector = drive.Vector();
  const dparms* saved = vector.Get();
  vector.Set(&_diskparms);
  ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);
  vector.Set(saved);
  // No changed flag is set, so the generation alone has to give the change away.
  control->state.generation = 2;  // another disk
  testing_support::WriteFile(dir / "other", testing_support::PatternDisk(6));
  // The rename puts a new file at the path, while the descriptor already open still reads the old
  // one. Pattern 6 can only show up after the path is opened again.
  ASSERT_EQ(std::rename((dir / "other").c_str(), disk.c_str()), 0);
  vector.Set(&_diskparms);
  // Reporting the change also closes the medium and tells the vector that the driver's table is
  // gone, which prepares the next request.
  EXPECT_EQ(drive.Read(0, 1, buffer), kStatusDiskChanged);
  vector.Set(saved);
  Taken();
  vector.Set(&_diskparms);
  ASSERT_EQ(drive.Read(0, 1, buffer), kStatusOk);
  vector.Set(saved);
  EXPECT_EQ(Buffer(), testing_support::PatternTrackSide(1, 0, 6));
  // A "state" instead of a "poll" shows that the disk was opened again.
  EXPECT_EQ(Taken(), (Calls{"state", "setprm", "getprm"})) << "the new disk has the table again";
}

// A disk asked for at the prompt: no change is reported; the table is
// applied again only when the driver saw another disk.
TEST_F(FloppyBackendTest, ADiskAskedForIsNoChange) {
  for (const bool swapped : {false, true}) {
    // Each pass gets a fresh fake, so the generation raised in one pass does not carry over.
    FloppyBackend& drive = Backend();
    ParamVector& vector = drive.Vector();
    const dparms* saved = vector.Get();
    vector.Set(&_diskparms);
    ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);  // the probe read
    vector.Set(saved);
    if (swapped) control->state.generation = 2;
    // This closes the medium, so the next read opens it and takes over the generation found there
    // instead of reporting a change. A generation that differs makes the table go in again.
    drive.AcceptNewMedium();
    Taken();
    vector.Set(&_diskparms);
    ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk) << swapped;
    vector.Set(saved);
    EXPECT_EQ(Taken(), swapped ? (Calls{"state", "setprm", "getprm"}) : (Calls{"state", "getprm"}))
        << swapped;
  }
}

// A batch without a prompt watches the drive: the disk-change flag after a
// poll, then an open, tell a disk taken out from the next one put in.
TEST_F(FloppyBackendTest, LookingAtTheDriveSeesTheDiskTakenOutAndTheNextPutIn) {
  FloppyBackend& drive = Backend();
  ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);
  Taken();
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kSame);
  EXPECT_EQ(Taken(), (Calls{"poll"})) << "no open while the line shows no change";

  control->state.flags |= kFloppyDiskChanged;  // the disk is out: the line stays on
  control->probe_fails_with = ENXIO;
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kNone);
  // A failed probe leaves the flag on, so the second look polls and probes again with the same
  // answer.
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kNone);
  EXPECT_EQ(Taken(), (Calls{"poll", "probe", "poll", "probe"}));

  control->probe_fails_with = 0;  // the next disk is in
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kChanged);
  // The first successful probe cleared the flag and raised the generation, which now differs from
  // that of the open medium. Looking does not accept the new disk, so the answer stays the same.
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kChanged) << "the driver counted the change";
  EXPECT_EQ(drive.Read(0, 0, buffer), kStatusDiskChanged) << "the request still reports it";
  drive.AcceptNewMedium();
  // This open takes the new generation and forgets the empty drive, without which the next look
  // would still say changed.
  ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kSame);

  control->fail_with = EIO;
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kCantTell);
}

// Out and in again between two looks, with the driver's flag cleared by
// then: the empty drive seen before is the change.
TEST_F(FloppyBackendTest, AnEmptyDriveSeenBeforeMakesTheNextDiskNew) {
  FloppyBackend& drive = Backend();
  ASSERT_EQ(drive.Read(0, 0, buffer), kStatusOk);
  control->state.flags |= kFloppyDiskChanged;
  control->probe_fails_with = ENXIO;
  ASSERT_EQ(drive.LookAtMedium(), MediumSeen::kNone);
  // With the flag off and the generation untouched, the polled state looks just like that of the
  // opened disk. Only the remembered empty drive sets the two apart.
  control->state.flags &= ~kFloppyDiskChanged;
  control->probe_fails_with = 0;
  EXPECT_EQ(drive.LookAtMedium(), MediumSeen::kChanged);
}

// A raw READ ID of the track side: headers found, none (a missing address
// mark), or no answer to go by (no permission for raw commands).
TEST_F(FloppyBackendTest, LooksForSectorHeadersByARawReadId) {
  FloppyBackend& drive = Backend();
  EXPECT_EQ(drive.LookForSectorHeaders(0, 0), SectorHeaders::kFound);
  control->headers_found = false;
  EXPECT_EQ(drive.LookForSectorHeaders(1, 40), SectorHeaders::kNone);
  control->read_id_fails_with = EPERM;
  // headers_found is still false here: an error has to win over what was found, or a refused
  // command would pass for a track side without headers.
  EXPECT_EQ(drive.LookForSectorHeaders(0, 0), SectorHeaders::kCantTell);
  // The record names the cylinder before the head, the reverse of the arguments. There is no
  // "state" or "poll", as this look skips Prepare and needs no open medium.
  EXPECT_EQ(Taken(), (Calls{"readid 0 0", "readid 40 1", "readid 0 0"}));
}

TEST_F(FloppyBackendTest, AProtectedDiskAndATableThatCannotBeApplied) {
  FloppyBackend& drive = Backend(Access::kReadWrite);
  control->state.flags = 0;  // the tab is open
  EXPECT_EQ(drive.Write(0, 0, buffer), kStatusWriteProtected);
  // The status comes back from Prepare before any data moves, so the file keeps its pattern.
  EXPECT_TRUE(testing_support::ReadFile(disk) == testing_support::PatternDisk(4));
  // Without write permission on the device the control reads the state but
  // changes nothing: a request of /f fails instead of running without the
  // table.
  control->changes_fail_with = EPERM;
  ParamVector& vector = drive.Vector();
  const dparms* saved = vector.Get();
  vector.Set(&_diskparms);
  EXPECT_EQ(drive.Read(0, 0, buffer), kStatusControllerFailure);
  vector.Set(saved);
  // Changes are still refused, but with the saved table back there is nothing to apply, so the
  // earlier failure does not stick.
  EXPECT_EQ(drive.Read(0, 0, buffer), kStatusOk) << "without /f it reads";
}

TEST(FloppyBackend, NoDriveIsNotReady) {
  // With no control given, the back end makes its own for the path. Each request then fails at
  // opening the medium.
  FloppyBackend backend("/nonexistent/fd0", Access::kReadWrite);
  std::uint8_t buffer[9216];
  EXPECT_EQ(backend.Read(0, 0, buffer), kStatusNotReady);
  EXPECT_EQ(backend.Write(0, 0, buffer), kStatusNotReady);
  EXPECT_EQ(backend.Verify(0, 0), kStatusNotReady);
  EXPECT_EQ(backend.ReadSector(0, 0, 1, buffer), kStatusNotReady);
  // Worked out from the numbers alone, so it needs no drive: head 1 of cylinder 3 is side 7, and
  // sector 4 is the fourth from 0, giving 7 x 18 + 3 = 129.
  EXPECT_EQ(backend.ReadUnit(1, 3, 4), (SectorRange{7 * 18 + 3, 7 * 18 + 3}));
}

// Device nodes for the binding, made where the test may make them (root).
TEST(MakeDriveBackend, ChoosesTheBackEndByWhatStandsAtThePath) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "disk.img", testing_support::PatternDisk());
  // Major 2 is the Linux floppy driver and major 8 the SCSI disks.
  const auto node = [&](const std::string& name, unsigned major, unsigned minor) {
    return ::mknod((dir / name).c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;
  };
  if (!node("fd0", 2, 0) || !node("fd0u1440", 2, 28) || !node("sda", 8, 0)) {
    GTEST_SKIP() << "cannot make device nodes here";
  }
  const auto kind = [&](const std::string& name) -> std::string {
    const auto backend = MakeDriveBackend(dir / name, Access::kReadOnly);
    if (dynamic_cast<FloppyBackend*>(backend.get())) return "floppy";
    if (dynamic_cast<BlockDeviceBackend*>(backend.get())) return "block";
    if (dynamic_cast<ImageBackend*>(backend.get())) return "image";
    return "?";
  };
  EXPECT_EQ(kind("fd0"), "floppy");
  // Another minor number of the same major, which must not change the choice.
  EXPECT_EQ(kind("fd0u1440"), "floppy");
  EXPECT_EQ(kind("sda"), "block");
  EXPECT_EQ(kind("disk.img"), "image");
  // A path where nothing stands yet is taken for an image file.
  EXPECT_EQ(kind("not-there-yet"), "image");
}

}  // namespace
}  // namespace drives
