// trakkel against the real Linux floppy driver on QEMU's emulated floppy
// controller, and against a USB floppy drive (usb-storage), in a minimal
// guest system. Each test boots the guest once and runs several trakkel
// commands there; the guest hands back their output, status and the
// SHA-256 of the files they wrote, and the host compares the disk images
// that back the drives after the emulator has ended.
//
// QEMU's controller never reports a CRC error or a missing sector and its
// verify always succeeds: those faults are the fake back end's to test.
// Its USB drives do fail the sectors a blkdebug rule names, as a damaged
// disk does: trakkel-rescue is tested against those.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/info_file.h"
#include "images/container.h"
#include "tests/qemu/guest_system.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"
#include "volumes/hfs/test_volumes.h"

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

class FloppyQemuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = qemu_guest::FindHost();
    if (!host_.missing.empty())
      GTEST_SKIP() << "no emulated floppy tests: missing " << host_.missing;
  }

  std::string Image(const std::string& name, const std::string& bytes) {
    WriteFile(dir_ / name, bytes);
    return dir_ / name;
  }

  qemu_guest::Result Boot(const qemu_guest::Setup& setup) {
    qemu_guest::Result result = qemu_guest::Run(host_, setup, dir_.path());
    EXPECT_EQ(result.exit_code, 1) << "the guest did not end its case\n" << result.Describe();
    EXPECT_EQ(result.results.count("end"), 1u) << result.Describe();
    return result;
  }

  std::string Sha256(const std::string& bytes) {
    WriteFile(dir_ / "expected.bin", bytes);
    const std::string out =
        testing_support::RunProgram("/usr/bin/env", {"sha256sum", dir_ / "expected.bin"}).out;
    return out.substr(0, 64) + "\n";
  }

  // A run of `name`: its whole standard output, nothing on standard error,
  // and its exit status.
  void ExpectRun(const qemu_guest::Result& result, const std::string& name, const std::string& out,
                 int status) {
    const auto& r = result.results;
    EXPECT_EQ(r.count(name + ".out") ? r.at(name + ".out") : "(not run)", out) << name;
    EXPECT_EQ(r.count(name + ".err") ? r.at(name + ".err") : "(not run)", "") << name;
    EXPECT_EQ(r.count(name + ".status") ? r.at(name + ".status") : "(not run)",
              std::to_string(status) + "\n")
        << name;
  }

  void ExpectFile(const qemu_guest::Result& result, const std::string& name,
                  const std::string& bytes) {
    const auto found = result.results.find(name);
    ASSERT_NE(found, result.results.end()) << name << " was not reported";
    EXPECT_EQ(found->second, Sha256(bytes))
        << name << " differs from the expected " << bytes.size() << " bytes";
  }

  void ExpectMissing(const qemu_guest::Result& result, const std::string& name) {
    const auto found = result.results.find(name);
    ASSERT_NE(found, result.results.end()) << name << " was not reported";
    EXPECT_EQ(found->second, "missing\n") << name;
  }

  std::string Reported(const qemu_guest::Result& result, const std::string& name) {
    const auto found = result.results.find(name);
    return found == result.results.end() ? "(not reported)" : found->second;
  }

  qemu_guest::Host host_;
  testing_support::TempDir dir_;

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
  const auto change = [](const std::string& image, const std::string& name) {
    return "monitor eject -f usb0\nmonitor change usb0 " + image + " raw read-only\n" +
           "monitor_shows \"" + name + " (raw, read-only)\" info block usb0\n";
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

// ---------------------------------------------------------------------------
// trakkel-rescue against USB drives whose disks have real bad sectors.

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

class RescueQemuTest : public FloppyQemuTest {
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
                    const std::string& out, int status) {
    const auto& r = result.results;
    const std::string written = r.count(name + ".out")
                                    ? testing_support::WithoutRescueTime(r.at(name + ".out"))
                                    : "(not run)";
    EXPECT_EQ(written, out) << name;
    EXPECT_EQ(r.count(name + ".err") ? r.at(name + ".err") : "(not run)", "") << name;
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

// A whole cylinder fails, then a drive ends the run by having no disk: the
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
            "trakkel-rescue: no disk in drive B:\nTo go on: trakkel-rescue -n B: disk.img\n");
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

}  // namespace
