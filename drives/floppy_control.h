#pragma once
#include <memory>
#include <string>

#include "drives/floppy_format.h"

namespace drives {

// The Linux floppy driver's controls of one drive, the ioctls that read its
// state and read and change its settings; each returns 0 or the errno.
// Behind an interface so that what the back end does with them (when it
// finds a change of disk, when it changes a setting and puts it back) is
// tested with a fake.
class FloppyControl {
 public:
  virtual ~FloppyControl() = default;
  virtual int DriveState(FloppyDriveState* state) = 0;  // FDGETDRVSTAT
  // Looks at the drive first (the disk-change line): FDPOLLDRVSTAT.
  virtual int PollDriveState(FloppyDriveState* state) = 0;
  virtual int Format(FloppyFormat* format) = 0;                     // FDGETPRM
  virtual int SetFormatForDisk(const FloppyFormat& format) = 0;     // FDSETPRM
  virtual int SetFormatForDrive(const FloppyFormat& format) = 0;    // FDDEFPRM
  virtual int ClearFormat() = 0;                                    // FDCLRPRM: autodetect
  virtual int ErrorLimits(FloppyErrorLimits* limits) = 0;           // FDGETMAXERRS
  virtual int SetErrorLimits(const FloppyErrorLimits& limits) = 0;  // FDSETMAXERRS
  virtual int Flush() = 0;  // FDFLUSH: drops the driver's track buffer
  // Opens the drive for reading as a request does, and closes it: 0 when a
  // disk is in it, else the errno (ENXIO: none). The driver looks at a
  // changed disk then, and counts the change (its generation).
  virtual int ProbeDisk() = 0;
  // A raw READ ID (FDRAWCMD) on the track side at a 1.44 MB disk's data
  // rate: `found` tells whether the controller read a sector header there
  // (else it reported a missing address mark). 0, or the errno (EIO also
  // for an answer that says neither).
  virtual int ReadId(int head, int cylinder, bool* found) = 0;
};

// The controls of the drive at `path`, through a descriptor of their own,
// opened at the first call with no disk access (O_NDELAY) and for ioctls
// that change settings (O_ACCMODE), so they work with no disk or a
// write-protected one. That needs read and write permission on the device
// node; without it the descriptor is opened for reading, the settings can
// still be read, and every change fails with EPERM.
std::unique_ptr<FloppyControl> MakeFloppyControl(const std::string& path);

}  // namespace drives
