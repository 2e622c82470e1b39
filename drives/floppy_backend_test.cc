#include "drives/floppy_backend.h"

#include <gtest/gtest.h>

#include "drives/drive_backend.h"

namespace trakkel {
namespace {

// The driver's own entries for the formats a 3.5" HD drive detects.
floppy_struct Format(unsigned size, unsigned sect, unsigned head, unsigned track,
                     unsigned stretch = 0, unsigned char rate = 0) {
  floppy_struct format{};
  format.size = size;
  format.sect = sect;
  format.head = head;
  format.track = track;
  format.stretch = stretch;
  format.rate = rate;
  return format;
}
const floppy_struct k1440 = Format(2880, 18, 2, 80);
const floppy_struct k720 = Format(1440, 9, 2, 80, 0, 0x02);
const floppy_struct k1680 = Format(3360, 21, 2, 80);

TEST(FloppyFormatFrom, TheImagersTableIsTheDriversHdFormatWithItsOwnGapsAndStepRate) {
  const floppy_struct format = FloppyFormatFrom(_diskparms);
  EXPECT_EQ(format.size, 2880u);
  EXPECT_EQ(format.sect, 18u);
  EXPECT_EQ(format.head, 2u);
  EXPECT_EQ(format.track, 80u);
  EXPECT_EQ(format.stretch, 0u);
  EXPECT_EQ(format.gap, 0x1B);
  EXPECT_EQ(format.rate, 0x00) << "500 kbit/s, 512-byte sectors";
  EXPECT_EQ(format.spec1, 0xAF);
  EXPECT_EQ(format.fmt_gap, 0x65);
  EXPECT_EQ(format.name, nullptr);
  EXPECT_EQ(FloppySideOffset(format, 1, 79), 1474560 - 9216);
}

TEST(FloppyFormatFrom, TakesTheSectorSizeAndCountFromTheTable) {
  dparms table = _diskparms;
  table.bytespersec = 3;  // 1,024 bytes
  table.sectorsPerTrack = 9;
  const floppy_struct format = FloppyFormatFrom(table);
  EXPECT_EQ(format.rate, 0x08);
  EXPECT_EQ(format.sect, 9u);
  EXPECT_EQ(format.size, 9u * 2 * 80);
}

TEST(FloppySideOffset, WhereEachTrackSideLiesOrThatItIsNotThere) {
  struct Case {
    const char* what;
    floppy_struct format;
    int head, cylinder;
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
      {"double steps", Format(2880, 18, 2, 80, FD_STRETCH), 0, 0, std::nullopt},
      {"swapped sides", Format(2880, 18, 2, 80, FD_SWAPSIDES), 0, 0, std::nullopt},
      {"sectors counted from 0", Format(2880, 18, 2, 80, FD_ZEROBASED), 0, 0, std::nullopt},
      {"1,024-byte sectors", Format(2880, 18, 2, 80, 0, 0x08), 0, 0, std::nullopt},
      {"2M format", Format(2880, 18, 2, 80, 0, FD_2M), 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloppySideOffset(c.format, c.head, c.cylinder), c.offset) << c.what;
  }
}

floppy_drive_struct State(unsigned long flags, int generation = 5) {
  floppy_drive_struct state{};
  state.flags = flags;
  state.generation = generation;
  return state;
}

TEST(FloppyStateStatus, ChangedDiskAndWriteProtectionFromTheDriversFlags) {
  struct Case {
    const char* what;
    floppy_drive_struct state;
    int command;
    std::uint8_t status;
  } cases[] = {
      {"writable disk, write", State(FD_DISK_WRITABLE), kWrite, kStatusOk},
      {"protected disk, read", State(0), kRead, kStatusOk},
      {"protected disk, verify", State(0), kVerify, kStatusOk},
      {"protected disk, write", State(0), kWrite, kStatusWriteProtected},
      {"disk changed", State(FD_DISK_WRITABLE | FD_DISK_CHANGED), kRead, kStatusDiskChanged},
      {"change line seen", State(FD_DISK_WRITABLE | FD_VERIFY), kWrite, kStatusDiskChanged},
      {"changed and protected", State(FD_DISK_CHANGED), kWrite, kStatusDiskChanged},
      {"another generation", State(FD_DISK_WRITABLE, 6), kRead, kStatusDiskChanged},
      {"twaddle and new-change flags", State(FD_NEED_TWADDLE | FD_DISK_NEWCHANGE), kRead,
       kStatusOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloppyStateStatus(c.state, 5, c.command), c.status) << c.what;
  }
}

TEST(FloppyRestoreOf, KeepDataTellsWhatTheDriverHad) {
  EXPECT_EQ(FloppyRestoreOf(0), FloppyRestore::kAutodetect);
  EXPECT_EQ(FloppyRestoreOf(1), FloppyRestore::kSetForDisk);
  EXPECT_EQ(FloppyRestoreOf(3), FloppyRestore::kSetForDisk);
  EXPECT_EQ(FloppyRestoreOf(-1), FloppyRestore::kSetForDrive);
}

TEST(FloppyParamVector, GetStandsForTheDriversOwnParametersAndTouchesNothing) {
  // No such drive: only Set would find out, Get never looks.
  FloppyParamVector vector("/nonexistent/fd0");
  const dparms* found = vector.Get();
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, &_diskparms);
  EXPECT_EQ(vector.Get(), found);
  EXPECT_EQ(vector.Failure(), kStatusOk);
}

TEST(FloppyParamVector, ATableThatCannotBeAppliedFailsTheRequest) {
  FloppyParamVector vector("/nonexistent/fd0");
  const dparms* found = vector.Get();
  vector.Set(&_diskparms);
  EXPECT_EQ(vector.Failure(), kStatusNotReady);
  vector.Set(found);
  EXPECT_EQ(vector.Get(), found);
}

TEST(FloppyBackend, NoDriveIsNotReady) {
  FloppyBackend backend("/nonexistent/fd0", Access::kReadWrite);
  std::uint8_t buffer[9216];
  EXPECT_EQ(backend.Read(0, 0, buffer), kStatusNotReady);
  EXPECT_EQ(backend.Write(0, 0, buffer), kStatusNotReady);
  EXPECT_EQ(backend.Verify(0, 0), kStatusNotReady);
}

}  // namespace
}  // namespace trakkel
