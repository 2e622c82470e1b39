#include "drives/floppy_settings.h"

#include <cerrno>

#include "drives/drive_status.h"

namespace drives {

FloppyParamVector::~FloppyParamVector() { PutBack(); }

void FloppyParamVector::PutBack() {
  wanted_ = &drivers_own_;
  Settle();
}

int FloppyParamVector::Capture() {
  FloppyDriveState state;
  if (const int error = control_.DriveState(&state)) return error;
  restore_ = FloppyRestoreOf(state.keep_data);
  captured_generation_ = state.generation;
  if (const int error = control_.Format(&found_)) {
    // No format detected yet, or set parameters that a change of disk has
    // since dropped: the driver detects the next disk's format itself, as
    // after FDCLRPRM.
    if (error != ENODEV && restore_ != FloppyRestore::kAutodetect) return error;
    restore_ = FloppyRestore::kAutodetect;
  } else if (restore_ == FloppyRestore::kAutodetect) {
    restore_ = FloppyRestore::kDetected;
  }
  captured_ = true;
  return 0;
}

bool FloppyParamVector::DiskChangedSinceCapture() {
  FloppyDriveState now;
  // Where the drive can't be looked at, the driver had better detect the
  // format of whatever disk is in.
  if (control_.PollDriveState(&now) != 0) return true;
  return FloppyStateStatus(now, captured_generation_, kRead) == kStatusDiskChanged;
}

int FloppyParamVector::Restore() {
  // A format found for the disk that was in when the state was captured
  // must not be set for another one put in since (at a prompt, say).
  if ((restore_ == FloppyRestore::kDetected || restore_ == FloppyRestore::kSetForDisk) &&
      DiskChangedSinceCapture()) {
    restore_ = FloppyRestore::kAutodetect;
  }
  switch (restore_) {
    case FloppyRestore::kAutodetect:
      return control_.ClearFormat();
    case FloppyRestore::kDetected:
      // FDCLRPRM would make the driver find the format again at once, a seek
      // to cylinder 0 and a read; set for the disk, the format it had found
      // is dropped at the next change of disk just as a detected one is.
      // Where that is refused, the driver finds it again after all.
      if (control_.SetFormatForDisk(found_) == 0) return 0;
      return control_.ClearFormat();
    case FloppyRestore::kSetForDisk:
      return control_.SetFormatForDisk(found_);
    case FloppyRestore::kSetForDrive:
      return control_.SetFormatForDrive(found_);
  }
  return 0;
}

void FloppyParamVector::Settle() {
  if (wanted_ == applied_) {
    failure_ = 0;
    return;
  }
  int error = 0;
  if (wanted_ == &drivers_own_) {
    // Only a table of ours was ever applied: the state was captured then.
    error = Restore();
  } else {
    if (!captured_) error = Capture();
    if (error == 0) error = control_.SetFormatForDisk(FloppyFormatFrom(*wanted_));
  }
  // A table that could not be applied must not let the request run with
  // the driver's parameters; a restore that failed is tried again.
  if (error == 0) applied_ = wanted_;
  failure_ = error == 0 || wanted_ == &drivers_own_ ? 0 : StatusOf(error, Step::kRead);
}

void FloppyParamVector::DiskChanged() {
  if (applied_ != &drivers_own_) applied_ = nullptr;
  if (restore_ == FloppyRestore::kSetForDisk || restore_ == FloppyRestore::kDetected)
    restore_ = FloppyRestore::kAutodetect;
}

void FloppyRetryLimits::Use(bool single_attempt) {
  if (single_attempt == applied_ || unavailable_) return;
  if (single_attempt) {
    FloppyErrorLimits ours;
    if (control_.ErrorLimits(&found_) == 0) {
      ours = found_;
      ours.abort = 0;
    }
    if (ours == FloppyErrorLimits{} || control_.SetErrorLimits(ours) != 0) {
      unavailable_ = true;
      return;
    }
    applied_ = true;
  } else if (control_.SetErrorLimits(found_) == 0) {
    applied_ = false;
  }
}

}  // namespace drives
