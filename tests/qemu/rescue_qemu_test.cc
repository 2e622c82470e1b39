// trakkel-rescue against USB floppy drives (usb-storage) in a minimal
// guest system under QEMU, whose disks fail the sectors a blkdebug rule
// names, as a damaged disk does, and against the floppy driver's drive.
// Each test boots the guest once and runs trakkel-rescue there; the guest
// hands back its output, status and the SHA-256 of the files it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/qemu/guest_system.h"
#include "tests/qemu/guest_test.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"
#include "volumes/hfs/test_volumes.h"

namespace {

using testing_support::kProbedSectorsUnread;
using testing_support::PatternDisk;
using testing_support::WriteFile;

// blkdebug rules that fail every read of the `permanent` sectors, and the
// first `times` reads (device requests) that cover each `transient` one.
// errno 61 (ENODATA) is a medium error the guest's kernel does not retry.
std::string ReadErrors(const std::set<int>& permanent, const std::map<int, int>& transient = {}) {
  const auto rule = [](int sector, bool once) {
    return "[inject-error]\nevent = \"read_aio\"\niotype = \"read\"\nerrno = \"61\"\nsector = \"" +
           std::to_string(sector) + "\"\nonce = \"" + (once ? "on" : "off") + "\"\n\n";
  };
  std::string rules;
  for (const int sector : permanent) rules += rule(sector, false);
  for (const auto& [sector, times] : transient) {
    for (int i = 0; i < times; ++i) rules += rule(sector, true);
  }
  return rules;
}

std::string RescueLines(const std::vector<std::pair<int, std::string>>& cylinders) {
  std::string lines;
  char line[32];
  for (const auto& [cylinder, cells] : cylinders) {
    std::snprintf(line, sizeof line, "cylinder %2d: %s\n", cylinder, cells.c_str());
    lines += line;
  }
  return lines;
}

// The lines of the passes after the first, each under its heading.
std::string LaterPasses(const std::vector<std::pair<int, std::string>>& second,
                        const std::vector<std::pair<int, std::string>>& third = {}) {
  std::string lines;
  if (!second.empty()) {
    lines += "Pass 2: the track sides that failed, sector by sector, one try each\n" +
             RescueLines(second);
  }
  if (!third.empty()) {
    lines += "Pass 3: the sectors still unread, 3 more tries each\n" + RescueLines(third);
  }
  return lines;
}

std::vector<std::pair<int, std::string>> Whole(int first, int end) {
  std::vector<std::pair<int, std::string>> cylinders;
  for (int cylinder = first; cylinder < end; ++cylinder) cylinders.push_back({cylinder, ".."});
  return cylinders;
}

std::string RescuePicture(const std::string& row0, const std::string& row1) {
  return "\n0         10        20        30        40        50        60        70\n" + row0 +
         "\n" + row1 + "\n";
}

// `row` with the cells given changed.
std::string Cells(std::map<int, char> changed) {
  std::string row(80, '.');
  for (const auto& [cylinder, cell] : changed) row[cylinder] = cell;
  return row;
}

class RescueQemuTest : public GuestTest {
 protected:
  // A copy of `disk` for one USB drive, `extra` sectors longer (the guest
  // tells its drives apart by their sizes), with read errors by `rules`.
  qemu_guest::Drive UsbDisk(const std::string& name, const std::string& disk, int extra,
                            const std::string& rules = "") {
    qemu_guest::Drive drive{Image(name + ".img", disk + std::string(extra * 512, '\0')), true, ""};
    if (!rules.empty()) {
      WriteFile(dir_ / (name + ".rules"), rules);
      drive.blkdebug = dir_ / (name + ".rules");
    }
    return drive;
  }

  void ExpectRescue(const qemu_guest::Result& result, const std::string& name,
                    const std::string& out, int status, const std::string& err = "") {
    const auto& r = result.results;
    const std::string written = r.count(name + ".out")
                                    ? testing_support::WithoutRescueTime(r.at(name + ".out"))
                                    : "(not run)";
    EXPECT_EQ(written, out) << name;
    EXPECT_EQ(r.count(name + ".err") ? r.at(name + ".err") : "(not run)", err) << name;
    EXPECT_EQ(r.count(name + ".status") ? r.at(name + ".status") : "(not run)",
              std::to_string(status) + "\n")
        << name;
  }
};

std::string Marker(const std::string& place) {
  std::string marker;
  for (int i = 0; i < 16; ++i) marker += "TRAKKEL-RESCUE UNREAD " + place;
  return marker;
}

// One disk, three USB drives: the first fails two sectors of c27 h1, the
// two sectors either side of the heads of c50, and once more c63 h1 s15
// than its track side's request; the second fails c27 h1 s11 and c69 h1
// s08, which the first read; the third reads everything. Each run goes on
// from the map the one before left: the gaps fill, and the image comes out
// as the disk.
TEST_F(RescueQemuTest, BadSectorsOfAUsbDriveAndTwoMoreDrivesThatFillTheGaps) {
  const std::string disk = PatternDisk(21);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("bad", disk, 0, ReadErrors({995, 1000, 1817, 1818}, {{2300, 2}})),
               UsbDisk("other", disk, 1, ReadErrors({1000, 2500})), UsbDisk("good", disk, 2)};
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1) TRAKKEL_DRIVE_B=$(usb_disk 2881 1)
rescue first /work/return.txt A: disk.img
emit first.map /work/disk.img.map
dd if=/work/disk.img of=/tmp/bad.sector bs=512 skip=995 count=1 2> /dev/null
emit first.sector995 /tmp/bad.sector
rescue second /dev/null -n B: disk.img
emit second.map /work/disk.img.map
export TRAKKEL_DRIVE_A=$(usb_disk 2882 1)
rescue third /dev/null -n A: disk.img
digest third.image /work/disk.img
emit third.map /work/disk.img.map
)";
  const qemu_guest::Result result = Boot(setup);

  // c63 h1 s15 is 2300: its side's request and its sector read in pass 2
  // fail, the retry in pass 3 reads it.
  auto first_lines = Whole(0, 80);
  first_lines[27].second = ". ";
  first_lines[50].second = "  ";
  first_lines[63].second = ". ";
  ExpectRescue(
      result, "first",
      "Rescuing drive A: into disk.img, map disk.img.map\n"
      "Insert the disk in drive A: and press Return\n" +
          RescueLines(first_lines) +
          LaterPasses({{27, ". "}, {50, "  "}, {63, ". "}}, {{27, ".x"}, {50, "xx"}, {63, ".+"}}) +
          RescuePicture(Cells({{50, 'x'}}), Cells({{27, 'x'}, {50, 'x'}, {63, '+'}})) +
          "\nRead 1,472,512 of 1,474,560 bytes; 4 sectors unread:\n"
          "  sector 995 (c27 h1 s06): 4 tries\n"
          "  sector 1000 (c27 h1 s11): 4 tries\n"
          "  sector 1817 (c50 h0 s18) to sector 1818 (c50 h1 s01) (2 sectors): 4 tries each\n"
          "Time: T\n"
          "To try them again, in this drive or another: trakkel-rescue A: disk.img\n",
      1);
  EXPECT_EQ(Reported(result, "first.sector995"), Marker("c27 h1 s06"));
  ExpectRescue(result, "second",
               "Resuming disk.img from its map disk.img.map: 1,472,512 bytes read, 4 sectors to "
               "read\n" +
                   LaterPasses({{27, ". "}, {50, "++"}}, {{27, ".x"}}) +
                   RescuePicture(Cells({{50, '+'}}), Cells({{27, 'x'}, {50, '+'}})) +
                   "\nRead 1,474,048 of 1,474,560 bytes; 1 sector unread:\n"
                   "  sector 1000 (c27 h1 s11): 4 tries\n"
                   "Time: T\n"
                   "To try them again, in this drive or another: trakkel-rescue -n B: disk.img\n",
               1);
  ExpectRescue(result, "third",
               "Resuming disk.img from its map disk.img.map: 1,474,048 bytes read, 1 sector to "
               "read\n" +
                   LaterPasses({{27, ".+"}}) + RescuePicture(Cells({}), Cells({{27, '+'}})) +
                   "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n",
               0);
  ExpectFile(result, "third.image", disk);

  // ddrescuelog reads the maps as we wrote them.
  const std::string ddrescuelog = testing_support::FindTool("ddrescuelog");
  if (ddrescuelog.empty()) return;
  const auto listed = [&](const std::string& map, const std::string& types) {
    WriteFile(dir_ / "map", Reported(result, map));
    return testing_support::RunProgram(ddrescuelog, {"-l" + types, dir_ / "map"}).out;
  };
  EXPECT_EQ(listed("first.map", "-"), "995\n1000\n1817\n1818\n");
  EXPECT_EQ(listed("first.map", "?*/"), "");
  EXPECT_EQ(listed("second.map", "-"), "1000\n");
  EXPECT_EQ(listed("third.map", "?*/-"), "");
}

// A whole cylinder fails, then a drive that does not exist ends the run: the
// map is kept, and the next run reads only what is left.
TEST_F(RescueQemuTest, AWholeBadCylinderAndNoRetries) {
  const std::string disk = PatternDisk(22);
  std::set<int> cylinder_40;
  for (int lba = 40 * 36; lba < 41 * 36; ++lba) cylinder_40.insert(lba);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("bad", disk, 0, ReadErrors(cylinder_40))};
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1) TRAKKEL_DRIVE_B=/dev/no-such-drive
rescue first /dev/null -n -r 0 A: disk.img
digest first.image /work/disk.img
rescue none /dev/null -n B: disk.img
)";
  const qemu_guest::Result result = Boot(setup);
  auto lines = Whole(0, 80);
  lines[40].second = "  ";
  ExpectRescue(
      result, "first",
      "Rescuing drive A: into disk.img, map disk.img.map\n" + RescueLines(lines) +
          LaterPasses({{40, "XX"}}) + RescuePicture(Cells({{40, 'X'}}), Cells({{40, 'X'}})) +
          "\nRead 1,456,128 of 1,474,560 bytes; 36 sectors unread:\n"
          "  sector 1440 (c40 h0 s01) to sector 1475 (c40 h1 s18) (36 sectors): 1 try each\n"
          "Time: T\n"
          "To try them again, in this drive or another: trakkel-rescue -r 0 -n A: "
          "disk.img\n",
      1);
  std::string expected = disk;
  for (int lba = 40 * 36; lba < 41 * 36; ++lba) {
    char place[16];
    std::snprintf(place, sizeof place, "c40 h%d s%02d", lba / 18 % 2, lba % 18 + 1);
    expected.replace(lba * 512u, 512, Marker(place));
  }
  ExpectFile(result, "first.image", expected);
  const auto& r = result.results;
  EXPECT_EQ(r.count("none.err") ? r.at("none.err") : "",
            "trakkel-rescue: can't open drive B: (/dev/no-such-drive): No such file or directory; "
            "for a USB drive name its device, e.g. /dev/sdb\n");
  EXPECT_EQ(Reported(result, "none.status"), "1\n");
}

// An HFS disk with a bad sector inside a file: the end of the run names
// the file, its fork and the bytes lost.
TEST_F(RescueQemuTest, AnHfsDiskWithABadSectorInAFile) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  std::string deep;
  for (const auto& file : sample.files) {
    if (file.path == "Sample Disk:Docs:Letters:Deep File") deep = file.data;
  }
  const long lba = hfs::test::FindSector(sample.image, deep.substr(512, 512));
  ASSERT_GT(lba, 0);
  const int cylinder = static_cast<int>(lba / 36), head = static_cast<int>(lba / 18 % 2);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("bad", std::string(sample.image.begin(), sample.image.end()), 0,
                       ReadErrors({static_cast<int>(lba)}))};
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1)
rescue hfs /dev/null -n A: disk.img
)";
  const qemu_guest::Result result = Boot(setup);
  auto lines = Whole(0, 80);
  lines[cylinder].second = head == 0 ? " ." : ". ";
  char place[48];
  std::snprintf(place, sizeof place, "sector %ld (c%02d h%d s%02d)", lba, cylinder, head,
                static_cast<int>(lba % 18 + 1));
  const std::string path = "Sample Disk:Docs:Letters:Deep File";
  ExpectRescue(result, "hfs",
               "Rescuing drive A: into disk.img, map disk.img.map\n" + RescueLines(lines) +
                   LaterPasses({{cylinder, head == 0 ? " ." : ". "}},
                               {{cylinder, head == 0 ? "x." : ".x"}}) +
                   RescuePicture(head == 0 ? Cells({{cylinder, 'x'}}) : Cells({}),
                                 head == 1 ? Cells({{cylinder, 'x'}}) : Cells({})) +
                   "\nRead 1,474,048 of 1,474,560 bytes; 1 sector unread:\n  " + place +
                   ": 4 tries\n"
                   "Time: T\n"
                   "\n"
                   "HFS volume Sample Disk: 8 files\n"
                   "damaged: data fork bytes 512-1023 of " +
                   path +
                   "\n"
                   "intact files: 7 of 8\n"
                   "To try them again, in this drive or another: trakkel-rescue -n A: disk.img\n",
               1);
}

// The same bad sector, the disk's files extracted after the run: the file
// comes out with the marker in the bytes listed as unread, and
// trakkel-files extract --damaged=skip of the rescued image leaves it out.
TEST_F(RescueQemuTest, TheFilesOfAnHfsDiskWithABadSectorDamagedOneKeptOrSkipped) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  std::string deep;
  std::size_t bytes = 0;
  for (const auto& file : sample.files) {
    if (file.path == "Sample Disk:Docs:Letters:Deep File") deep = file.data;
    bytes += file.data.size() + file.resource.size();
  }
  const long lba = hfs::test::FindSector(sample.image, deep.substr(512, 512));
  ASSERT_GT(lba, 0);
  const int cylinder = static_cast<int>(lba / 36), head = static_cast<int>(lba / 18 % 2);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("bad", std::string(sample.image.begin(), sample.image.end()), 0,
                       ReadErrors({static_cast<int>(lba)}))};
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1)
rescue hfs /dev/null -n -r 0 --extract A: disk.img
emit hfs.deep "/work/disk/Docs/Letters/Deep File"
emit hfs.manifest /work/disk.manifest.csv
emit hfs.map /work/disk.img.map
digest hfs.image /work/disk.img
)";
  const qemu_guest::Result result = Boot(setup);
  auto lines = Whole(0, 80);
  lines[cylinder].second = head == 0 ? " ." : ". ";
  char place[48];
  std::snprintf(place, sizeof place, "sector %ld (c%02d h%d s%02d)", lba, cylinder, head,
                static_cast<int>(lba % 18 + 1));
  char marker_place[16];
  std::snprintf(marker_place, sizeof marker_place, "c%02d h%d s%02d", cylinder, head,
                static_cast<int>(lba % 18 + 1));
  ExpectRescue(result, "hfs",
               "Rescuing drive A: into disk.img, map disk.img.map\n" + RescueLines(lines) +
                   LaterPasses({{cylinder, head == 0 ? "x." : ".x"}}) +
                   RescuePicture(head == 0 ? Cells({{cylinder, 'x'}}) : Cells({}),
                                 head == 1 ? Cells({{cylinder, 'x'}}) : Cells({})) +
                   "\nRead 1,474,048 of 1,474,560 bytes; 1 sector unread:\n  " + place +
                   ": 1 try\n"
                   "Time: T\n"
                   "\n"
                   "HFS volume Sample Disk: 8 files\n"
                   "damaged: data fork bytes 512-1023 of Sample Disk:Docs:Letters:Deep File\n"
                   "intact files: 7 of 8\n"
                   "Extracted 8 files (" +
                   std::to_string(bytes) +
                   " bytes) of 'Sample Disk' into disk: 7 intact, 1 damaged\n"
                   "damaged: disk/Docs/Letters/Deep File: data fork bytes 512-1023\n"
                   "To try them again, in this drive or another: trakkel-rescue -r 0 --extract "
                   "-n A: disk.img\n",
               1);
  std::string damaged = deep;
  damaged.replace(512, 512, Marker(marker_place));
  EXPECT_TRUE(Reported(result, "hfs.deep") == damaged);
  const std::string manifest = Reported(result, "hfs.manifest");
  EXPECT_NE(manifest.find("\nSample Disk:Docs:Letters:Deep File,disk/Docs/Letters/Deep File,"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find(",damaged,512-1023,\n"), std::string::npos) << manifest;

  // The image the guest wrote, with its map, through trakkel-files here.
  std::string image(sample.image.begin(), sample.image.end());
  image.replace(lba * 512u, 512, Marker(marker_place));
  ExpectFile(result, "hfs.image", image);
  WriteFile(dir_ / "disk.img", image);
  WriteFile(dir_ / "disk.img.map", Reported(result, "hfs.map"));
  const testing_support::RunResult skip = testing_support::RunProgram(
      testing_support::ProgramPath("trakkel-files"),
      {"extract", "--damaged=skip", "-C", dir_ / "skip", dir_ / "disk.img"});
  EXPECT_EQ(skip.exit_code, 1) << testing_support::Transcript(skip);
  EXPECT_EQ(skip.err,
            "Extracted 7 files (" + std::to_string(bytes - deep.size()) +
                " bytes) of 'Sample Disk' into " + dir_ / "skip/Sample Disk" +
                ": 7 intact, 0 damaged\n"
                "skipped: Sample Disk/Docs/Letters/Deep File: data fork bytes 512-1023\n");
  EXPECT_FALSE(testing_support::FileExists(dir_ / "skip/Sample Disk/Docs/Letters/Deep File"));
  EXPECT_TRUE(testing_support::FileExists(dir_ / "skip/Sample Disk/Docs/Letters"));
}

// The Linux floppy driver's drive: a good disk read whole, and the sectors
// a map lists as unread read sector by sector (the controller never fails
// a read, so the map stands in for an earlier run that met bad sectors).
TEST_F(RescueQemuTest, TheFloppyDriversDriveReadsWholeAndSectorBySector) {
  const std::string disk = PatternDisk(24);
  qemu_guest::Setup setup;
  setup.floppies = {{Image("fd.img", disk), true}};
  std::string part = disk;
  part.replace(20 * 9216, 9216, 9216, 'Z');   // c10 h0: its request failed
  part.replace(995 * 512, 512, 512, 'Z');     // c27 h1 s06: bad in every try
  part.replace(141 * 9216, 9216, 9216, 'Z');  // c70 h1: never tried
  setup.files["part.img"] = part;
  std::string map = "0 *\n";
  const auto block = [&](std::size_t pos, std::size_t end, char status) {
    map += std::to_string(pos) + " " + std::to_string(end - pos) + " " + status + "\n";
  };
  block(0, 20 * 9216, '+');
  block(20 * 9216, 21 * 9216, '*');
  block(21 * 9216, 995 * 512, '+');
  block(995 * 512, 996 * 512, '-');
  block(996 * 512, 141 * 9216, '+');
  block(141 * 9216, 142 * 9216, '?');
  block(142 * 9216, disk.size(), '+');
  setup.files["part.img.map"] = map;
  setup.script = R"(
rescue good /work/return.txt A: good.img
digest good.image /work/good.img
rescue resumed /dev/null -n A: part.img
digest resumed.image /work/part.img
)";
  const qemu_guest::Result result = Boot(setup);
  ExpectRescue(result, "good",
               "Rescuing drive A: into good.img, map good.img.map\n"
               "Insert the disk in drive A: and press Return\n" +
                   RescueLines(Whole(0, 80)) + RescuePicture(Cells({}), Cells({})) +
                   "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n",
               0);
  ExpectFile(result, "good.image", disk);
  ExpectRescue(result, "resumed",
               "Resuming part.img from its map part.img.map: 1,455,616 bytes read, 37 sectors to "
               "read\n" +
                   RescueLines({{70, ".."}}) + LaterPasses({{10, "+."}, {27, ".+"}}) +
                   RescuePicture(Cells({{10, '+'}}), Cells({{27, '+'}})) +
                   "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n",
               0);
  ExpectFile(result, "resumed.image", disk);
}

// A USB drive whose every read fails: the probe's six requests find no
// sector and the run stops at once with the map kept. A disk with one bad
// track side: pass 1 reads every other side, pass 2 tries its sectors one
// by one, pass 3 retries them. Between two runs of that rescue the monitor
// puts another disk in: the run refuses it and writes nothing; with the
// first disk back (its bad side read by now) the rescue ends whole.
TEST_F(RescueQemuTest, AnAllBadDiskStopsEarlyAndASwappedDiskIsRefused) {
  const std::string disk = PatternDisk(41), other = PatternDisk(42);
  std::set<int> side;  // c27 h1
  for (int lba = 990; lba < 1008; ++lba) side.insert(lba);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("allbad", disk, 1,
                       "[inject-error]\nevent = \"read_aio\"\niotype = \"read\"\nerrno = "
                       "\"61\"\nonce = \"off\"\n"),
               UsbDisk("side", disk, 0, ReadErrors(side))};
  setup.monitor = true;
  const std::string other_image = Image("other.img", other);
  const std::string good_image = Image("good.img", disk);
  const auto change = [](const std::string& image) {
    const std::string name = std::filesystem::path(image).filename().string();
    return "monitor eject -f usb1\nmonitor change usb1 " + image + " raw read-only\n" +
           "monitor_shows \"" + name + " (raw, read-only)\" info block usb1\n";
  };
  setup.script = R"sh(
export TRAKKEL_DRIVE_A=$(usb_disk 2881 1) TRAKKEL_DRIVE_B=$(usb_disk 2880 1)
rescue allbad /dev/null -n A: allbad.img
emit allbad.map /work/allbad.img.map
rescue side /dev/null -n B: side.img
digest side.image /work/side.img
)sh" + change(other_image) +
                 R"sh(rescue swapped /dev/null -n B: side.img
digest swapped.image /work/side.img
)sh" + change(good_image) +
                 R"sh(rescue back /dev/null -n B: side.img
digest back.image /work/side.img
)sh";
  const qemu_guest::Result result = Boot(setup);
  ExpectRescue(result, "allbad",
               "Rescuing drive A: into allbad.img, map allbad.img.map\n" +
                   RescuePicture(std::string(80, ' '), std::string(80, ' ')) +
                   "\nRead 0 of 1,474,560 bytes; 2880 sectors unread:\n" + kProbedSectorsUnread +
                   "Time: T\n\n"
                   "not an HFS volume: its master directory block (sector 2) is unread, and so is "
                   "the alternate (sector 2878)\n",
               1,
               "trakkel-rescue: No sector found on cylinders 0, 40 and 79: this is not a 1.44 MB "
               "disk. A 400K or 800K Mac disk can't be read by a PC drive: use a flux reader or an "
               "old Mac. (Or the disk is unformatted, or too damaged: --force reads it all the "
               "same.)\n");
  EXPECT_TRUE(Reported(result, "allbad.map").ends_with("\n0x00000000  0x00168000  ?\n"))
      << "the map is kept: " << Reported(result, "allbad.map");

  auto lines = Whole(0, 80);
  lines[27].second = ". ";
  ExpectRescue(result, "side",
               "Rescuing drive B: into side.img, map side.img.map\n" + RescueLines(lines) +
                   LaterPasses({{27, ". "}}, {{27, ".X"}}) +
                   RescuePicture(Cells({}), Cells({{27, 'X'}})) +
                   "\nRead 1,465,344 of 1,474,560 bytes; 18 sectors unread:\n"
                   "  sector 990 (c27 h1 s01) to sector 1007 (c27 h1 s18) (18 sectors): 4 tries "
                   "each\n"
                   "Time: T\n"
                   "To try them again, in this drive or another: trakkel-rescue -n B: side.img\n",
               1);
  std::string partial = disk;
  for (int lba = 990; lba < 1008; ++lba) {
    char place[16];
    std::snprintf(place, sizeof place, "c27 h1 s%02d", lba - 990 + 1);
    partial.replace(lba * 512u, 512, Marker(place));
  }
  ExpectFile(result, "side.image", partial);
  const std::string resuming =
      "Resuming side.img from its map side.img.map: 1,465,344 bytes read, 18 sectors to read\n";
  ExpectRescue(result, "swapped", resuming, 1,
               "trakkel-rescue: The disk in drive B: is not the disk of side.img: sector 0 (c00 h0 "
               "s01) differs\n");
  ExpectFile(result, "swapped.image", partial);
  ExpectRescue(result, "back",
               resuming + LaterPasses({{27, ".+"}}) + RescuePicture(Cells({}), Cells({{27, '+'}})) +
                   "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n",
               0);
  ExpectFile(result, "back.image", disk);
}

// A 720K disk in the floppy driver's drive, read through the node of the
// fixed 1.44 MB format (/dev/fd0u1440): the controller reads at 500
// kbit/s and finds no sector of the disk's (250 kbit/s), so every read
// fails: the probe's six requests, one I/O error each, and the early stop.
// A READ ID of the first track at that rate should find no sector header
// either, but a kernel without CONFIG_BLK_DEV_FD_RAWCMD (Debian's) refuses
// raw commands (EOPNOTSUPP), and the message is then the plain one.
// Through /dev/fd0 the driver detects the 720K format.
TEST_F(RescueQemuTest, ADoubleDensityDiskInTheFloppyDriversHighDensityFormatStopsEarly) {
  qemu_guest::Setup setup;
  setup.floppies = {{Image("dd.img", PatternDisk(43).substr(0, 737280)), true}};
  setup.script = R"sh(
mknod /dev/fd0u1440 b 2 28
export TRAKKEL_DRIVE_A=/dev/fd0u1440
rescue fixed /dev/null -n A: fixed.img
export TRAKKEL_DRIVE_A=/dev/fd0
rescue detected /dev/null -n A: detected.img
)sh";
  const qemu_guest::Result result = Boot(setup);
  const std::string version = host_.kernel.substr(host_.kernel.rfind("vmlinuz-") + 8);
  const std::string config = "/boot/config-" + version;
  const bool raw_commands =
      testing_support::FileExists(config) &&
      testing_support::ReadFile(config).find("CONFIG_BLK_DEV_FD_RAWCMD=y") != std::string::npos;
  const auto nothing_read = [](const std::string& unread_lines) {
    return RescuePicture(std::string(80, ' '), std::string(80, ' ')) +
           "\nRead 0 of 1,474,560 bytes; 2880 sectors unread:\n" + unread_lines +
           "Time: T\n\n"
           "not an HFS volume: its master directory block (sector 2) is unread, and so is the "
           "alternate (sector 2878)\n";
  };
  ExpectRescue(
      result, "fixed",
      "Rescuing drive A: into fixed.img, map fixed.img.map\n" + nothing_read(kProbedSectorsUnread),
      1,
      std::string("trakkel-rescue: No sector found on cylinders 0, 40 and 79") +
          (raw_commands ? ", and no sector headers found on cylinder 0" : "") +
          ": this is not a 1.44 MB disk. A 400K or 800K Mac disk can't be read by a PC "
          "drive: use a flux reader or an old Mac. (Or the disk is unformatted, or too "
          "damaged: --force reads it all the same.)\n");
  std::size_t errors = 0;
  for (std::size_t at = result.console.find("I/O error, dev fd0"); at != std::string::npos;
       at = result.console.find("I/O error, dev fd0", at + 1)) {
    ++errors;
  }
  EXPECT_EQ(errors, 6u) << result.console;
  ExpectRescue(result, "detected",
               "Rescuing drive A: into detected.img, map detected.img.map\n" +
                   // The probe's first read, which failed, and its stop there.
                   nothing_read("  sector 0 (c00 h0 s01): 1 try\n"
                                "  sector 1 (c00 h0 s02) to sector 2879 (c79 h1 s18) (2879 "
                                "sectors): not tried\n"),
               1,
               "trakkel-rescue: The disk in drive A: is a 720K disk: trakkel-rescue reads 1.44 MB "
               "disks\n");
}

// The guest lines of a batch without a prompt on drive DRIVE into BOX:
// the first disk is read, the drive emptied through the monitor (`eject`),
// and once the batch has had time to see it empty, the next disk put in
// (`put`, the monitor lines that do it); Ctrl-C ends the batch when it waits
// for a third.
std::string NoPromptBox(const std::string& box, const std::string& drive, const std::string& eject,
                        const std::string& put) {
  return "(cd /work && exec /trakkel-rescue -n --batch=" + box + " " + drive +
         " < /dev/null > /tmp/" + box + ".out 2> /tmp/" + box + ".err) &\n" + "pid=$!\n" +
         "until grep -q 'Waiting for disk 2' /tmp/" + box + ".out; do sleep 0.2; done\n" +
         "sleep 1\n" + eject + "sleep 2\n" + "grep -c Rescuing /tmp/" + box + ".out > /tmp/" + box +
         ".empty\n" + "emit " + box + ".empty /tmp/" + box + ".empty\n" + put +
         "until grep -q 'Waiting for disk 3' /tmp/" + box + ".out; do sleep 0.2; done\n" +
         "kill -INT $pid\n" + "wait $pid\n" + "echo $? > /tmp/" + box + ".status\n" + "emit " +
         box + ".out /tmp/" + box + ".out\n" + "emit " + box + ".err /tmp/" + box + ".err\n" +
         "emit " + box + ".status /tmp/" + box + ".status\n" + "digest " + box + ".first /work/" +
         box + "/DISK001.img\n" + "digest " + box + ".second /work/" + box + "/DISK002.img\n";
}

// A box without a keyboard: --batch -n on the floppy driver's drive (its
// disk-change line) and on a USB drive (its medium gone and back), the
// disks changed through the emulator's monitor. The batch reads the first
// disk, waits while the drive is empty, and reads the next one once it is
// in; Ctrl-C ends it, every disk read whole.
TEST_F(RescueQemuTest, ABatchWithoutAPromptSeesTheDiskChangedInARealDrive) {
  const std::string fd1 = PatternDisk(31), fd2 = PatternDisk(32);
  const std::string usb1 = PatternDisk(33), usb2 = PatternDisk(34);
  qemu_guest::Setup setup;
  setup.floppies = {{Image("fd1.img", fd1), true}};
  setup.usb = {{Image("usb1.img", usb1), true}};
  setup.monitor = true;
  const std::string fd_next = Image("fd2.img", fd2), usb_next = Image("usb2.img", usb2);
  setup.script = "export TRAKKEL_DRIVE_B=$(usb_disk 2880 1)\n" +
                 NoPromptBox("fdbox", "A:", "monitor eject -f floppy0\n",
                             "monitor change floppy0 " + fd_next + " raw read-only\n") +
                 NoPromptBox("usbbox", "B:", "monitor eject -f usb0\n",
                             "monitor change usb0 " + usb_next + " raw read-only\n");
  const qemu_guest::Result result = Boot(setup);
  const auto box = [](const std::string& name, const std::string& drive) {
    const std::string read = "Rescuing " + drive + " into " + name + " named after its volume\n" +
                             RescueLines(Whole(0, 80)) + RescuePicture(Cells({}), Cells({})) +
                             "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n";
    const auto waiting = [&](int disk) {
      return "Waiting for disk " + std::to_string(disk) + " in " + drive + " (Ctrl-C to stop)\n";
    };
    return read + "No HFS volume: image " + name + "/DISK001.img, map " + name +
           "/DISK001.img.map\n" + waiting(2) + read + "No HFS volume: image " + name +
           "/DISK002.img, map " + name + "/DISK002.img.map\n" + waiting(3) +
           "\n2 disks read into " + name +
           " (summary.csv):\n"
           "disk  image        volume  files  unread  damaged files  status\n"
           "   1  DISK001.img  -           -       0              -\n"
           "   2  DISK002.img  -           -       0              -\n";
  };
  for (const auto& [name, drive, first, second] :
       {std::tuple{"fdbox", "drive A:", fd1, fd2}, std::tuple{"usbbox", "drive B:", usb1, usb2}}) {
    EXPECT_EQ(Reported(result, std::string(name) + ".empty"), "1\n")
        << name << ": the empty drive is waited for";
    ExpectRescue(result, name, box(name, drive), 0);
    ExpectFile(result, std::string(name) + ".first", first);
    ExpectFile(result, std::string(name) + ".second", second);
  }
}

// Not a test: what a bad sector costs on the emulated USB drive, for
// bench/README.md; bench/rescue_qemu_bench.sh runs it. Five bad sectors,
// each on a track side of its own; every case three times, the wall time
// of each run from busybox's `time -p`.
TEST_F(RescueQemuTest, DISABLED_MeasureTheCostOfBadSectors) {
  const std::string disk = PatternDisk(23);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("bad", disk, 0, ReadErrors({995, 1500, 2000, 2300, 2700})),
               UsbDisk("good", disk, 1)};
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1) TRAKKEL_DRIVE_B=$(usb_disk 2881 1)
cd /work
for i in 1 2 3; do
  (time -p /trakkel R B: trakkel < /work/return.txt > /dev/null) 2> /tmp/time
  emit time.trakkel-R-good.$i /tmp/time
  for job in "B: good 3" "A: bad 0" "A: bad 20" "A: bad 100"; do
    set -- $job
    rm -f /work/out.img /work/out.img.map
    (time -p /trakkel-rescue -n -r $3 $1 out.img > /dev/null) 2> /tmp/time
    emit time.rescue-$2-r$3.$i /tmp/time
  done
done
)";
  const qemu_guest::Result result = Boot(setup);
  for (const auto& [name, value] : result.results) {
    const std::size_t real = value.find("real ");
    if (!name.starts_with("time.") || real == std::string::npos) continue;
    const std::string time = value.substr(real, value.find('\n', real) - real);
    std::printf("%-28s %s\n", name.c_str() + 5, time.c_str());
  }
}

// Not a test: what the early stop and the passes save on the emulated USB
// drive, for bench/README.md; bench/rescue_qemu_bench.sh runs it. Two
// disks: every read fails (errno 61), and one bad track side (c27 h1). A
// run's output goes through busybox `ts -s` (seconds since the run began)
// and the device's count of reads (/sys/block/*/stat) is taken at the
// first useful message: the early stop's message (against --force, which
// reads it all, with -r TRAKKEL_BENCH_RETRIES, default 0); the last
// cylinder line of pass 1, when every good sector is in the image and the
// map. Each case TRAKKEL_BENCH_RUNS times (default 5).
TEST_F(RescueQemuTest, DISABLED_MeasureTheEarlyStopAndThePasses) {
  const std::string disk = PatternDisk(44);
  std::set<int> side;
  for (int lba = 990; lba < 1008; ++lba) side.insert(lba);
  qemu_guest::Setup setup;
  setup.usb = {UsbDisk("allbad", disk, 1,
                       "[inject-error]\nevent = \"read_aio\"\niotype = \"read\"\nerrno = "
                       "\"61\"\nonce = \"off\"\n"),
               UsbDisk("side", disk, 0, ReadErrors(side))};
  const char* runs = std::getenv("TRAKKEL_BENCH_RUNS");
  const char* retries = std::getenv("TRAKKEL_BENCH_RETRIES");
  setup.script =
      std::string("runs=") + (runs ? runs : "5") + " retries=" + (retries ? retries : "0") + R"sh(
export TRAKKEL_DRIVE_A=$(usb_disk 2881 1) TRAKKEL_DRIVE_B=$(usb_disk 2880 1)
cd /work
reads() { set -- $(cat /sys/block/${1#/dev/}/stat); echo $1; }
# measure NAME DEVICE PATTERN ARGS...: the seconds since the run began and
# the device's reads so far, when a line of the run's output (standard
# error too) first holds PATTERN ("first"), and at its end ("end").
measure() {
  name=$1 device=$2 pattern=$3
  shift 3
  rm -f /work/out.img /work/out.img.map
  stat=/sys/block/${device#/dev/}/stat
  before=$(reads $device)
  /trakkel-rescue "$@" out.img 2>&1 < /dev/null |
    awk -v pattern="$pattern" -v stat=$stat -v before=$before '
      function reads() { getline s < stat; close(stat); split(s, f, " "); return f[1] - before }
      !seen && index($0, pattern) { seen = 1; print "@@first", reads(); fflush() }
      END { print "@@end", reads() }' | ts -s '%.s' | grep @@ > /tmp/m
  emit "$name" /tmp/m
}
i=1
while [ $i -le $runs ]; do
  measure stop.$i $TRAKKEL_DRIVE_A "No sector found" -n A:
  measure force.$i $TRAKKEL_DRIVE_A "Read 0 of" --force -n -r $retries A:
  measure side.$i $TRAKKEL_DRIVE_B "cylinder 79:" -n B:
  i=$((i + 1))
done
)sh";
  const qemu_guest::Result result = Boot(setup);
  for (const auto& [name, value] : result.results) {
    if (name != "end") std::printf("%s\n%s", name.c_str(), value.c_str());
  }
}

}  // namespace
