// trakkel against the real Linux floppy driver on QEMU's emulated floppy
// controller, and against a USB floppy drive (usb-storage), in a minimal
// guest system. Each test boots the guest once and runs several trakkel
// commands there; the guest hands back their output, status and the
// SHA-256 of the files they wrote, and the host compares the disk images
// that back the drives after the emulator has ended.
//
// QEMU's controller never reports a CRC error or a missing sector and its
// verify always succeeds: those faults are the fake back end's to test.
// trakkel-rescue's tests against drives with bad sectors:
// rescue_qemu_test.cc.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/info_file.h"
#include "drives/geometry.h"
#include "images/container.h"
#include "tests/qemu/guest_system.h"
#include "tests/qemu/guest_test.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::kAllDone;
using testing_support::kReadPrompt;
using testing_support::PatternDisk;
using testing_support::ReadFails;
using testing_support::ReadFile;
using testing_support::ReadProgress;
using testing_support::WriteFails;
using testing_support::WriteFile;
using testing_support::WriteProgress;

constexpr std::size_t kCylinderBytes = drives::kCylinderRecordSize;

std::string ReadOutput(int cylinders_read, const std::string& failure = "") {
  const std::string out = kReadPrompt + ReadProgress(0, cylinders_read);
  return out + (failure.empty() ? kAllDone : ReadFails(cylinders_read, failure));
}

std::string WriteOutput(int cylinders_written, const std::string& failure = "") {
  const std::string out = WriteProgress(0, cylinders_written);
  return failure.empty() ? out : out + WriteFails(cylinders_written, failure);
}

std::string Container(const std::string& disk) {
  return std::string(images::Header.begin(), images::Header.end()) + disk +
         std::string(images::Tail.begin(), images::Tail.end());
}

class FloppyQemuTest : public GuestTest {
 protected:
  // What the swap tests' runs must show: the disk swapped at the prompt read
  // whole, and the later change a Diskchange error at the next request, the
  // image keeping the cylinders read before it.
  void ExpectSwapsTold(const qemu_guest::Result& result, const std::string& second_disk) {
    ExpectRun(result, "change", ReadOutput(80), 0);
    ExpectFile(result, "change.image", second_disk);

    // The cylinder whose request found the change: the first one not written.
    const std::string late = Reported(result, "late.out");
    int read = 0;
    while (late.find("Writing track " + std::to_string(read) + " to file") != std::string::npos)
      ++read;
    EXPECT_GE(read, 1) << "the change came after the first cylinder";
    EXPECT_LT(read, 80) << "trakkel was not stopped in time";
    ExpectRun(result, "late", ReadOutput(read, "Diskchange error"), 1);
    EXPECT_TRUE(Reported(result, "late.image") == second_disk.substr(0, read * kCylinderBytes))
        << "the image holds the " << read << " cylinders read before the change";
  }
};

// The driver's parameters as guest_tool prints them: for a disk whose format
// the driver detected itself, and for a disk or drive whose parameters were
// set (FDSETPRM, FDDEFPRM).
const std::string kDetected1440 =
    "keep_data 0 size 2880 sect 18 head 2 track 80 stretch 0 gap 0x1b rate 0x00 spec1 0xcf "
    "fmt_gap 0x6c\n";
const std::string kSet1440 =
    "keep_data 1 size 2880 sect 18 head 2 track 80 stretch 0 gap 0x1c rate 0x00 spec1 0xdf "
    "fmt_gap 0x54\n";
const std::string kDefault1440 =
    "keep_data -1 size 2880 sect 18 head 2 track 80 stretch 0 gap 0x1d rate 0x00 spec1 0xbf "
    "fmt_gap 0x55\n";
const std::string kDetected720 =
    "keep_data 0 size 1440 sect 9 head 2 track 80 stretch 0 gap 0x2a rate 0x02 spec1 0xdf "
    "fmt_gap 0x50\n";
// What /f leaves where the driver had detected the format: that format, set
// for the disk (keep_data 1), which the driver drops at the next change of
// disk as it drops a detected one, without detecting it again at once.
std::string SetForTheDisk(std::string detected) {
  return detected.replace(0, std::string("keep_data 0").size(), "keep_data 1");
}

TEST_F(FloppyQemuTest, ReadsAWriteProtectedDiskRawContainerWholeAndSplit) {
  const std::string disk = PatternDisk(7);
  const std::string medium = Image("disk.img", disk);
  qemu_guest::Setup setup;
  setup.floppies = {{medium, true}};
  setup.files["SRC.RAW"] = PatternDisk(8);
  setup.script = R"(
params params.before /dev/fd0
run raw /work/return.txt R A: DISK
digest raw.image /work/DISK.RAW
run bin /work/return.txt /m R A: DISK
digest bin.image /work/DISK.BIN
run split /work/return.txt /s R A: PART
for m in CHK ZLB Z01 Z02 Z03; do digest split.$m /work/PART.$m; done
run splitm /work/return.txt /m /s R A: MPART
for m in CHK ZLB Z01 Z02 Z03; do digest splitm.$m /work/MPART.$m; done
run force /work/return.txt /f R A: FORCED
digest force.image /work/FORCED.RAW
params params.force /dev/fd0
/guest_tool setprm /dev/fd0 2880 18 2 80 0x1c 0 0xdf 0x54
params params.set /dev/fd0
run forceset /work/return.txt /f R A: SET
digest forceset.image /work/SET.RAW
params params.forceset /dev/fd0
/guest_tool defprm /dev/fd0 2880 18 2 80 0x1d 0 0xbf 0x55
params params.def /dev/fd0
run forcedef /work/return.txt /f R A: DEF
digest forcedef.image /work/DEF.RAW
params params.forcedef /dev/fd0
run write /dev/null W A: SRC
)";
  const qemu_guest::Result result = Boot(setup);

  ExpectRun(result, "raw", ReadOutput(80), 0);
  ExpectFile(result, "raw.image", disk);
  ExpectRun(result, "bin", ReadOutput(80), 0);
  ExpectFile(result, "bin.image", Container(disk));

  // /s: 729,000 bytes a part, 39 cylinders.
  const std::size_t part = 39 * kCylinderBytes;
  ExpectRun(result, "split", ReadOutput(80), 0);
  ExpectFile(result, "split.CHK", common::ImagerInfoText(3));
  ExpectFile(result, "split.ZLB", disk.substr(0, part));
  ExpectFile(result, "split.Z01", disk.substr(part, part));
  ExpectFile(result, "split.Z02", disk.substr(2 * part));
  ExpectMissing(result, "split.Z03");
  const std::string container = Container(disk);
  const std::size_t first = images::kHeaderSize + part;
  ExpectRun(result, "splitm", ReadOutput(80), 0);
  ExpectFile(result, "splitm.CHK", common::ImagerInfoText(3));
  ExpectFile(result, "splitm.ZLB", container.substr(0, first));
  ExpectFile(result, "splitm.Z01", container.substr(first, part));
  ExpectFile(result, "splitm.Z02", container.substr(first + part));
  ExpectMissing(result, "splitm.Z03");

  // /f reads the same disk and leaves the driver with the format it had
  // detected, or with the parameters someone set for the disk or for the
  // drive.
  ExpectRun(result, "force", ReadOutput(80), 0);
  ExpectFile(result, "force.image", disk);
  EXPECT_EQ(Reported(result, "params.before"), kDetected1440);
  EXPECT_EQ(Reported(result, "params.force"), SetForTheDisk(kDetected1440));
  ExpectRun(result, "forceset", ReadOutput(80), 0);
  ExpectFile(result, "forceset.image", disk);
  EXPECT_EQ(Reported(result, "params.set"), kSet1440);
  EXPECT_EQ(Reported(result, "params.forceset"), kSet1440);
  ExpectRun(result, "forcedef", ReadOutput(80), 0);
  ExpectFile(result, "forcedef.image", disk);
  EXPECT_EQ(Reported(result, "params.def"), kDefault1440);
  EXPECT_EQ(Reported(result, "params.forcedef"), kDefault1440);

  ExpectRun(result, "write", WriteOutput(0, "Write protect error"), 1);
  EXPECT_TRUE(ReadFile(medium) == disk) << "the write-protected disk was changed";
}

TEST_F(FloppyQemuTest, WritesImagesOntoDisksInBothDrives) {
  const std::string a = Image("a.img", std::string(drives::kDiskBytes, '\0'));
  const std::string b = Image("b.img", PatternDisk(9));
  qemu_guest::Setup setup;
  setup.floppies = {{a, false}, {b, false}};
  setup.files["SRC.RAW"] = PatternDisk(1);
  setup.files["SRC2.BIN"] = Container(PatternDisk(2));
  setup.script = R"(
export TRAKKEL_DRIVE_B=/dev/fd1
run plain /dev/null W A: SRC
params params.before /dev/fd1
run verified /dev/null /vw /m /f W B: SRC2
params params.after /dev/fd1
)";
  const qemu_guest::Result result = Boot(setup);

  ExpectRun(result, "plain", WriteOutput(80), 0);
  ExpectRun(result, "verified", WriteOutput(80), 0);
  EXPECT_TRUE(ReadFile(a) == PatternDisk(1)) << "drive A:'s disk does not hold the image";
  EXPECT_TRUE(ReadFile(b) == PatternDisk(2)) << "drive B:'s disk does not hold the image";
  EXPECT_EQ(Reported(result, "params.before"), kDetected1440);
  EXPECT_EQ(Reported(result, "params.after"), SetForTheDisk(kDetected1440));
}

TEST_F(FloppyQemuTest, AnEmptyDriveIsNotReady) {
  qemu_guest::Setup setup;
  setup.floppies = {{"", false}};
  setup.files["SRC.RAW"] = PatternDisk(1);
  setup.script = R"(
run read /work/return.txt R A: DISK
digest read.image /work/DISK.RAW
run force /work/return.txt /f R A: FORCED
digest force.image /work/FORCED.RAW
run write /dev/null W A: SRC
)";
  const qemu_guest::Result result = Boot(setup);

  ExpectRun(result, "read", ReadOutput(0, "Bios error %x80"), 1);
  ExpectFile(result, "read.image", "");
  ExpectRun(result, "force", ReadOutput(0, "Bios error %x80"), 1);
  ExpectFile(result, "force.image", "");
  ExpectRun(result, "write", WriteOutput(0, "Bios error %x80"), 1);
}

// A 720 KB diskette has 9 sectors a track side: without /f its detected
// format has no 1.44 MB track side (4); with /f the controller, set to the
// HD data rate, finds nothing it can read (0x10) or write (0x20). Nothing
// wrong is read, nothing written, and /f leaves the detected format.
TEST_F(FloppyQemuTest, A720KbDiskGivesItsStatusWithAndWithoutF) {
  const std::string disk = PatternDisk(3).substr(0, 737280);
  const std::string medium = Image("dd.img", disk);
  qemu_guest::Setup setup;
  setup.floppies = {{medium, false}};
  setup.files["SRC.RAW"] = PatternDisk(1);
  setup.script = R"(
params params.before /dev/fd0
run read /work/return.txt R A: DISK
digest read.image /work/DISK.RAW
run force /work/return.txt /f R A: FORCED
digest force.image /work/FORCED.RAW
params params.force /dev/fd0
run write /dev/null W A: SRC
run forcewrite /dev/null /f W A: SRC
params params.forcewrite /dev/fd0
)";
  const qemu_guest::Result result = Boot(setup);

  ExpectRun(result, "read", ReadOutput(0, "Sector not found error"), 1);
  ExpectFile(result, "read.image", "");
  ExpectRun(result, "force", ReadOutput(0, "Bios error %x10"), 1);
  ExpectFile(result, "force.image", "");
  ExpectRun(result, "write", WriteOutput(0, "Sector not found error"), 1);
  ExpectRun(result, "forcewrite", WriteOutput(0, "Bios error %x20"), 1);
  EXPECT_TRUE(ReadFile(medium) == disk) << "the 720 KB disk was changed";
  EXPECT_EQ(Reported(result, "params.before"), kDetected720);
  EXPECT_EQ(Reported(result, "params.force"), SetForTheDisk(kDetected720));
  EXPECT_EQ(Reported(result, "params.forcewrite"), SetForTheDisk(kDetected720));
}

// The guest script of the two swap tests: trakkel reads DISK with the disk
// changed while it waits at its prompt (to `second`), then LATE with the
// disk changed once its image holds a cylinder (to `third`), trakkel
// stopped meanwhile. `change` puts an image into the drive: the monitor
// lines that do it and see it done, given the image's path and file name.
std::string SwapScript(
    const std::string& bind,
    const std::function<std::string(const std::string&, const std::string&)>& change,
    const std::string& second, const std::string& third) {
  const auto put = [&](const std::string& image) {
    return change(image, std::filesystem::path(image).filename().string());
  };
  return R"sh(
mkfifo /tmp/answer /tmp/answer2
)sh" + bind +
         R"sh((cd /work && /trakkel R A: DISK < /tmp/answer > /tmp/change.out 2> /tmp/change.err
 echo $? > /tmp/change.status) &
exec 3> /tmp/answer
until grep -q "hit Return" /tmp/change.out; do sleep 0.2; done
)sh" + put(second) +
         R"sh(echo >&3
exec 3>&-
wait
emit change.out /tmp/change.out
emit change.err /tmp/change.err
emit change.status /tmp/change.status
digest change.image /work/DISK.RAW
(cd /work && exec /trakkel R A: LATE < /tmp/answer2 > /tmp/late.out 2> /tmp/late.err) &
late=$!
exec 4> /tmp/answer2
until grep -q "hit Return" /tmp/late.out; do sleep 0.2; done
echo >&4
until [ "$(stat -c %s /work/LATE.RAW 2> /dev/null || echo 0)" -ge 18432 ]; do sleep 0.02; done
kill -STOP $late
)sh" + put(third) +
         R"sh(kill -CONT $late
exec 4>&-
wait $late
echo $? > /tmp/late.status
emit late.out /tmp/late.out
emit late.err /tmp/late.err
emit late.status /tmp/late.status
cp /work/LATE.RAW /tmp/late.image
emit late.image /tmp/late.image
)sh";
}

// The disk is changed while trakkel waits for Return, after its probe read:
// the prompt asks for a disk, so the new one is read. A disk changed while
// the cylinders are being read is a Diskchange error at the next request,
// and the image keeps the cylinders read before it: trakkel is stopped once
// its image holds a cylinder, the disk changed, and trakkel let go on.
TEST_F(FloppyQemuTest, ADiskSwappedAtThePromptIsReadAndOneChangedLaterIsADiskchangeError) {
  const std::string first = Image("first.img", PatternDisk(11));
  const std::string second_disk = PatternDisk(12);
  const std::string second = Image("second.img", second_disk);
  const std::string third = Image("third.img", PatternDisk(13));
  qemu_guest::Setup setup;
  setup.floppies = {{first, true}};
  setup.monitor = true;
  const auto change = [](const std::string& image, const std::string& name) {
    return "monitor change floppy0 " + image + " raw read-only\n" + "monitor_shows \"" + name +
           " (raw, read-only)\" info block floppy0\n";
  };
  setup.script = SwapScript("", change, second, third);
  ExpectSwapsTold(Boot(setup), second_disk);
}

// With /f every request is made with the imager's table, but the table goes
// into the driver once and the format the driver had detected comes back
// once, at the end, set for the disk. Putting autodetection back instead
// makes the driver find the format again at once (a seek to cylinder 0 and
// a read), which around every request cost a plain read's commands three
// times over. Counted in QEMU's trace of the controller's ports, both runs
// starting with the head where the run before left it, on cylinder 79.
// The next disk's format is detected by the driver itself.
TEST_F(FloppyQemuTest, FCostsTheControllerNoMoreThanAPlainRead) {
  const std::string disk = PatternDisk(7);
  const std::string medium = Image("disk.img", disk);
  const std::string next = Image("next.img", PatternDisk(3).substr(0, 737280));
  qemu_guest::Setup setup;
  setup.floppies = {{medium, true}};
  setup.monitor = true;
  setup.trace_fdc = true;
  setup.script = R"(
params params.before /dev/fd0
run first /work/return.txt R A: FIRST
mark
run plain /work/return.txt R A: PLAIN
mark
run force /work/return.txt /f R A: FORCED
mark
params params.after /dev/fd0
digest plain.image /work/PLAIN.RAW
digest force.image /work/FORCED.RAW
)"
                 "monitor change floppy0 " +
                 next +
                 " raw read-only\n"
                 "monitor_shows \"next.img (raw, read-only)\" info block floppy0\n"
                 "params params.next /dev/fd0\n";
  const qemu_guest::Result result = Boot(setup);
  ExpectRun(result, "plain", ReadOutput(80), 0);
  ExpectRun(result, "force", ReadOutput(80), 0);
  ExpectFile(result, "plain.image", disk);
  ExpectFile(result, "force.image", disk);
  EXPECT_EQ(Reported(result, "params.before"), kDetected1440);
  EXPECT_EQ(Reported(result, "params.after"), SetForTheDisk(kDetected1440));
  EXPECT_EQ(Reported(result, "params.next"), SetForTheDisk(kDetected720));

  const std::vector<std::vector<std::string>> stretches = qemu_guest::FdcCommands(result.fdc_trace);
  ASSERT_EQ(stretches.size(), 4u) << "markers missing from the trace";
  const std::vector<std::string>& plain = stretches[1];
  const std::vector<std::string>& force = stretches[2];
  // A plain read: one seek, its sense interrupt and one read of both track
  // sides for every cylinder.
  EXPECT_EQ(plain.size(), 240u);
  EXPECT_EQ(force, plain) << force.size() << " controller commands with /f, " << plain.size()
                          << " without";
}

// A disk swapped at the prompt of a /f run that is then ended: the format
// found for the disk that was in is not set for the new one, whose format
// the driver detects itself.
TEST_F(FloppyQemuTest, FLeavesADiskSwappedAtThePromptToTheDriversDetection) {
  const std::string medium = Image("disk.img", PatternDisk(7));
  const std::string next = Image("next.img", PatternDisk(3).substr(0, 737280));
  qemu_guest::Setup setup;
  setup.floppies = {{medium, true}};
  setup.monitor = true;
  setup.script = R"(
params params.before /dev/fd0
mkfifo /tmp/answer
(cd /work && exec /trakkel /f R A: SWAPPED < /tmp/answer > /tmp/swapped.out 2> /dev/null) &
pid=$!
exec 3> /tmp/answer
until grep -q "hit Return" /tmp/swapped.out; do sleep 0.2; done
)"
                 "monitor change floppy0 " +
                 next +
                 " raw read-only\n"
                 "monitor_shows \"next.img (raw, read-only)\" info block floppy0\n"
                 R"(kill -TERM $pid
wait $pid
echo $? > /tmp/swapped.status
exec 3>&-
emit swapped.status /tmp/swapped.status
params params.swapped /dev/fd0
)";
  const qemu_guest::Result result = Boot(setup);
  EXPECT_EQ(Reported(result, "params.before"), kDetected1440);
  EXPECT_EQ(Reported(result, "swapped.status"), "143\n") << "ended by SIGTERM at the prompt";
  EXPECT_EQ(Reported(result, "params.swapped"), kDetected720);
}

// The same on a USB floppy drive: a disk swapped at the prompt is read; one
// changed during the read fails the next request (the drive reports the
// change, the kernel fails the transfer) and is told a Diskchange error.
// The emulated drive keeps its door locked while the device is open, as the
// kernel asks; a floppy drive has no such lock, so the disk is taken out by
// force.
TEST_F(FloppyQemuTest, AUsbDriveTakesTheDiskSwappedAtThePromptAndReportsALaterChange) {
  const std::string first = Image("usb1.img", PatternDisk(21));
  const std::string second_disk = PatternDisk(22);
  const std::string second = Image("usb2.img", second_disk);
  const std::string third = Image("usb3.img", PatternDisk(23));
  qemu_guest::Setup setup;
  setup.usb = {{first, true}};
  setup.monitor = true;
  // A USB disk reads as fast as the host can: at 256 KiB/s the script's
  // poll sees the first cylinder before the last is read, also when the
  // guest runs slowly on a loaded machine (it read all 80 there once).
  const auto change = [](const std::string& image, const std::string& name) {
    return "monitor eject -f usb0\nmonitor change usb0 " + image + " raw read-only\n" +
           "monitor block_set_io_throttle usb0 0 262144 0 0 0 0\n" + "monitor_shows \"" + name +
           " (raw, read-only)\" info block usb0\n";
  };
  setup.script = SwapScript("export TRAKKEL_DRIVE_A=$(usb_disk 2880 1)\n", change, second, third);
  ExpectSwapsTold(Boot(setup), second_disk);
}

TEST_F(FloppyQemuTest, ReadsAndWritesThroughAUsbFloppyDrive) {
  const std::string disk = PatternDisk(4);
  const std::string protected_disk = PatternDisk(5);
  const std::string small_disk = PatternDisk(6).substr(0, 737280);
  const std::string usb = Image("usb.img", disk);
  const std::string usb_protected = Image("usb-ro.img", protected_disk);
  const std::string usb_small = Image("usb-dd.img", small_disk);
  qemu_guest::Setup setup;
  setup.usb = {{usb, false}, {usb_protected, true}, {usb_small, false}};
  setup.files["SRC.RAW"] = PatternDisk(10);
  setup.script = R"(
export TRAKKEL_DRIVE_A=$(usb_disk 2880 0)
run read /work/return.txt R A: DISK
digest read.image /work/DISK.RAW
run readm /work/return.txt /m R A: DISK
digest readm.image /work/DISK.BIN
run write /dev/null /vw W A: SRC
export TRAKKEL_DRIVE_A=$(usb_disk 2880 1)
run protected.read /work/return.txt R A: PROT
digest protected.image /work/PROT.RAW
run protected.write /dev/null W A: SRC
export TRAKKEL_DRIVE_A=$(usb_disk 1440 0)
run small.read /work/return.txt R A: SMALL
digest small.image /work/SMALL.RAW
run small.write /dev/null W A: SRC
)";
  const qemu_guest::Result result = Boot(setup);

  ExpectRun(result, "read", ReadOutput(80), 0);
  ExpectFile(result, "read.image", disk);
  ExpectRun(result, "readm", ReadOutput(80), 0);
  ExpectFile(result, "readm.image", Container(disk));
  ExpectRun(result, "write", WriteOutput(80), 0);
  EXPECT_TRUE(ReadFile(usb) == PatternDisk(10)) << "the USB disk does not hold the image";

  ExpectRun(result, "protected.read", ReadOutput(80), 0);
  ExpectFile(result, "protected.image", protected_disk);
  ExpectRun(result, "protected.write", WriteOutput(0, "Write protect error"), 1);
  EXPECT_TRUE(ReadFile(usb_protected) == protected_disk) << "the protected USB disk changed";

  ExpectRun(result, "small.read", ReadOutput(0, "Sector not found error"), 1);
  ExpectFile(result, "small.image", "");
  ExpectRun(result, "small.write", WriteOutput(0, "Sector not found error"), 1);
  EXPECT_TRUE(ReadFile(usb_small) == small_disk) << "the 720 KB USB disk changed";
}

}  // namespace
