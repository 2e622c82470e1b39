#pragma once
#include <string>
#include <vector>

#include "drives/floppy_control.h"

namespace drives {

// A floppy drive's controls for tests: records every call by the name of
// its ioctl, holds the driver's state (a 1.44 MB disk, writable, detected
// format) and fails every call with `fail_with` when set.
//
// ForwardingFloppyControl hands a back end calls to a fake the test keeps,
// so the test sees what the back end does when it goes.
class FakeFloppyControl : public FloppyControl {
 public:
  int DriveState(FloppyDriveState* out) override {
    calls.push_back("state");
    *out = state;
    return fail_with;
  }
  int PollDriveState(FloppyDriveState* out) override {
    calls.push_back("poll");
    *out = state;
    return fail_with;
  }
  int Format(FloppyFormat* out) override {
    calls.push_back("getprm");
    *out = format;
    return fail_with != 0 ? fail_with : format_fail_with;
  }
  int SetFormatForDisk(const FloppyFormat& set) override { return Change("setprm", set, 1); }
  int SetFormatForDrive(const FloppyFormat& set) override { return Change("defprm", set, -1); }
  int ClearFormat() override { return Change("clrprm", FloppyFormat{}, 0); }
  int ErrorLimits(FloppyErrorLimits* out) override {
    calls.push_back("getmaxerrs");
    *out = limits;
    return 0;
  }
  int SetErrorLimits(const FloppyErrorLimits& set) override {
    calls.push_back("setmaxerrs " + std::to_string(set.abort));
    if (limits_fail_with == 0) limits = set;
    return limits_fail_with;
  }
  int Flush() override {
    calls.push_back("flush");
    return 0;
  }
  int ReadId(int head, int cylinder, bool* found) override {
    calls.push_back("readid " + std::to_string(cylinder) + " " + std::to_string(head));
    *found = headers_found;
    return read_id_fails_with;
  }
  int ProbeDisk() override {
    calls.push_back("probe");
    // The driver looks at a changed disk when it is opened, and counts it.
    if (probe_fails_with == 0 && (state.flags & kFloppyDiskChanged) != 0) {
      state.flags &= ~kFloppyDiskChanged;
      ++state.generation;
    }
    return probe_fails_with;
  }

  FloppyDriveState state{kFloppyDiskWritable, 1, 0};
  FloppyFormat format = FloppyFormat{2880, 18, 2, 80, 0, 0x1b, 0, 0xcf, 0x6c};
  FloppyErrorLimits limits{3, 1, 2, 0, 2};
  std::vector<std::string> calls;
  int fail_with = 0;
  int changes_fail_with = 0;  // for the calls that change the format only
  int format_fail_with = 0;   // for FDGETPRM only: ENODEV, no format found yet
  int limits_fail_with = 0;
  int probe_fails_with = 0;    // for ProbeDisk: ENXIO, no disk in the drive
  bool headers_found = true;   // what ReadId finds
  int read_id_fails_with = 0;  // EPERM: the control may not send raw commands

 private:
  int Change(const char* name, const FloppyFormat& set, int keep_data) {
    calls.push_back(name);
    if (fail_with != 0) return fail_with;
    if (changes_fail_with != 0) return changes_fail_with;
    format = set;
    state.keep_data = keep_data;
    return 0;
  }
};

class ForwardingFloppyControl : public FloppyControl {
 public:
  explicit ForwardingFloppyControl(FloppyControl& to) : to_(to) {}
  int DriveState(FloppyDriveState* out) override { return to_.DriveState(out); }
  int PollDriveState(FloppyDriveState* out) override { return to_.PollDriveState(out); }
  int Format(FloppyFormat* out) override { return to_.Format(out); }
  int SetFormatForDisk(const FloppyFormat& set) override { return to_.SetFormatForDisk(set); }
  int SetFormatForDrive(const FloppyFormat& set) override { return to_.SetFormatForDrive(set); }
  int ClearFormat() override { return to_.ClearFormat(); }
  int ErrorLimits(FloppyErrorLimits* out) override { return to_.ErrorLimits(out); }
  int SetErrorLimits(const FloppyErrorLimits& set) override { return to_.SetErrorLimits(set); }
  int Flush() override { return to_.Flush(); }
  int ProbeDisk() override { return to_.ProbeDisk(); }
  int ReadId(int head, int cylinder, bool* found) override {
    return to_.ReadId(head, cylinder, found);
  }

 private:
  FloppyControl& to_;
};

}  // namespace drives
