/*
 * Carries out the floppy controls as ioctls on one drive's device node. Methods that exchange data
 * convert between the program's own structs and the kernel's and go through Call(), which opens
 * the shared descriptor when first needed and keeps it until destruction. ReadId() also takes the
 * drive's unit from the node's minor number, while ProbeDisk() bypasses Call() with a short open
 * of its own. The caller's output is written only on success; a failure comes back as an errno.
 */
#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "drives/floppy_control.h"

namespace drives {
namespace {

// Flag words are copied between the two sets of types without translation, so a constant that
// differed from the kernel's would be misread at run time; this stops the build instead.
static_assert(kFloppyStretchDouble == FD_STRETCH && kFloppySwapSides == FD_SWAPSIDES &&
              kFloppyZeroBased == FD_ZEROBASED && kFloppySectorBaseMask == FD_SECTBASEMASK);
static_assert(kFloppyRate2M == FD_2M && kFloppySizeCodeMask == FD_SIZECODEMASK);
static_assert(kFloppyNeedTwaddle == FD_NEED_TWADDLE && kFloppyVerify == FD_VERIFY &&
              kFloppyDiskNewChange == FD_DISK_NEWCHANGE && kFloppyDiskChanged == FD_DISK_CHANGED &&
              kFloppyDiskWritable == FD_DISK_WRITABLE);

FloppyFormat FromDriver(const floppy_struct& driver) {
  FloppyFormat format;
  format.size = driver.size;
  format.sect = driver.sect;
  format.head = driver.head;
  format.track = driver.track;
  format.stretch = driver.stretch;
  format.gap = driver.gap;
  format.rate = driver.rate;
  format.spec1 = driver.spec1;
  format.fmt_gap = driver.fmt_gap;
  return format;
}

floppy_struct ToDriver(const FloppyFormat& format) {
  floppy_struct driver{};
  driver.size = format.size;
  driver.sect = format.sect;
  driver.head = format.head;
  driver.track = format.track;
  driver.stretch = format.stretch;
  driver.gap = format.gap;
  driver.rate = format.rate;
  driver.spec1 = format.spec1;
  driver.fmt_gap = format.fmt_gap;
  driver.name = nullptr;
  return driver;
}

class LinuxFloppyControl : public FloppyControl {
 public:
  explicit LinuxFloppyControl(std::string path) : path_(std::move(path)) {}
  // The settings objects put the drive back through this control in their destructors, so it must
  // outlive them.
  ~LinuxFloppyControl() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int DriveState(FloppyDriveState* state) override { return State(FDGETDRVSTAT, state); }
  int PollDriveState(FloppyDriveState* state) override { return State(FDPOLLDRVSTAT, state); }
  int Format(FloppyFormat* format) override {
    floppy_struct driver{};
    if (const int error = Call(FDGETPRM, &driver)) return error;
    *format = FromDriver(driver);
    return 0;
  }
  int SetFormatForDisk(const FloppyFormat& format) override {
    floppy_struct driver = ToDriver(format);
    return Call(FDSETPRM, &driver);
  }
  int SetFormatForDrive(const FloppyFormat& format) override {
    floppy_struct driver = ToDriver(format);
    return Call(FDDEFPRM, &driver);
  }
  int ClearFormat() override { return Call(FDCLRPRM, nullptr); }
  // The braces fill FloppyErrorLimits by position, so their order must stay that of its
  // declaration.
  int ErrorLimits(FloppyErrorLimits* limits) override {
    floppy_max_errors driver{};
    if (const int error = Call(FDGETMAXERRS, &driver)) return error;
    *limits = {driver.abort, driver.read_track, driver.reset, driver.recal, driver.reporting};
    return 0;
  }
  int SetErrorLimits(const FloppyErrorLimits& limits) override {
    floppy_max_errors driver{};
    driver.abort = limits.abort;
    driver.read_track = limits.read_track;
    driver.reset = limits.reset;
    driver.recal = limits.recal;
    driver.reporting = limits.reporting;
    return Call(FDSETMAXERRS, &driver);
  }
  int Flush() override { return Call(FDFLUSH, nullptr); }
  int ReadId(int head, int cylinder, bool* found) override {
    struct stat info;
    if (::stat(path_.c_str(), &info) != 0) return errno;
    floppy_raw_cmd raw{};
    // READ ID carries no cylinder number, so the driver is told to seek to raw.track first, and to
    // wait for the controller's interrupt, after which the reply bytes exist.
    raw.flags = FD_RAW_INTR | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
    raw.track = cylinder;
    raw.rate = 0;  // 500 kbit/s
    // The second byte puts the head in bit 2 above the unit: head 1 on minor 1 gives 1 << 2 | 1 =
    // 5.
    raw.cmd[0] = FD_READID;
    // The drive's unit on its controller: the low bits of the minor number.
    raw.cmd[1] = static_cast<unsigned char>(head << 2 | (minor(info.st_rdev) & 3));
    raw.cmd_count = 2;
    // A kernel built without CONFIG_BLK_DEV_FD_RAWCMD (most are) answers
    // EOPNOTSUPP.
    if (const int error = Call(FDRAWCMD, &raw)) return error;
    // The ioctl can succeed although the command failed, as the outcome is written back into raw;
    // the count also ensures that reply[1] was filled in.
    if ((raw.flags & FD_RAW_HARDFAILURE) != 0 || raw.reply_count < 2) return EIO;
    // The top two bits of status register 0: zero is a normal end, so a header was read.
    const unsigned char termination = raw.reply[0] & ST0_INTR;
    if (termination == 0) {
      *found = true;
      return 0;
    }
    // Abnormal termination with a missing address mark: no header at all.
    if (termination == 0x40 && (raw.reply[1] & ST1_MAM) != 0) {
      *found = false;
      return 0;
    }
    return EIO;
  }
  // The shared descriptor won't do here: its O_NDELAY skips the disk access that this open is made
  // for.
  int ProbeDisk() override {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }

 private:
  int State(unsigned long request, FloppyDriveState* state) {
    floppy_drive_struct driver{};
    if (const int error = Call(request, &driver)) return error;
    state->flags = driver.flags;
    state->generation = driver.generation;
    state->keep_data = driver.keep_data;
    return 0;
  }
  // A failed open leaves fd_ negative, so the next call tries again. Only a refused permission
  // falls back to reading; other errors, such as a missing drive, are returned at once. An ioctl
  // interrupted by a signal is repeated.
  int Call(unsigned long request, void* argument) {
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_ACCMODE | O_NDELAY | O_CLOEXEC);
      if (fd_ < 0 && (errno == EACCES || errno == EPERM)) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NDELAY | O_CLOEXEC);
      }
      if (fd_ < 0) return errno;
    }
    for (;;) {
      if (::ioctl(fd_, request, argument) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<FloppyControl> MakeFloppyControl(const std::string& path) {
  return std::make_unique<LinuxFloppyControl>(path);
}

}  // namespace drives
