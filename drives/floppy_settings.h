#pragma once
#include <cstdint>

#include "drives/drive_backend.h"
#include "drives/driver_settings.h"
#include "drives/floppy_control.h"

namespace drives {

// The vector of a drive of the Linux floppy driver. Get() gives what Set()
// last chose: before the first Set, a token for the driver's own
// parameters as found. The drive itself follows at Settle(), which the back
// end calls before every transfer: a table other than the driver's own is
// applied (FDSETPRM), the driver's own put back as found: the parameters
// set for the disk or the drive, the format the driver had detected (set
// for the disk, which the driver drops at the next change of disk as it
// drops a detected one), or autodetection where it had found none yet.
// Putting them back after a request and applying the table again before
// the next would cost the driver a fresh autodetection (a seek to cylinder
// 0 and a read) for every request, so a run with /f applies the table once
// and puts the driver's parameters back once: at the next transfer that
// wants them, at Settle() called from outside (before a child process uses
// the drive), and at the end of the run (the destructor), or at once by
// PutBackDriverSettings() for a process ended by a signal. The driver's
// state is first looked at when a table is first applied, so a run without
// /f leaves the driver alone.
class FloppyParamVector : public ParamVector, public DriverSetting {
 public:
  explicit FloppyParamVector(FloppyControl& control) : control_(control) {}
  ~FloppyParamVector() override;
  FloppyParamVector(const FloppyParamVector&) = delete;
  FloppyParamVector& operator=(const FloppyParamVector&) = delete;

  const dparms* Get() const override { return wanted_; }
  void Set(const dparms* table) override { wanted_ = table; }
  void Settle() override;
  // Puts the driver's own parameters back, whatever Set() last chose.
  void PutBack() override;

  // The status a request must report instead of running, when the table it
  // was to run with could not be applied in the last Settle(); 0 otherwise.
  std::uint8_t Failure() const { return failure_; }
  // The disk was changed: the driver has dropped a table applied for the
  // old disk, and parameters someone else set for that disk are no longer
  // the driver's own.
  void DiskChanged();

 private:
  int Capture();
  int Restore();
  bool DiskChangedSinceCapture();

  FloppyControl& control_;
  const dparms drivers_own_{};  // a token: its bytes mean nothing
  const dparms* wanted_ = &drivers_own_;
  const dparms* applied_ = &drivers_own_;  // nullptr: a table the driver dropped
  bool captured_ = false;
  FloppyRestore restore_ = FloppyRestore::kAutodetect;
  FloppyFormat found_;
  int captured_generation_ = 0;
  std::uint8_t failure_ = 0;
};

// The driver's error thresholds of a drive during the reads of single
// sectors: one attempt a request (abort 0, the rest as the driver has
// them), so that every retry of a bad sector is the caller's, after a
// reseek of its own, instead of the driver's four attempts with
// recalibrations and a controller reset, multiplied by the caller's. The
// driver's own thresholds are back for every other request and at the end
// (the destructor). Changing them needs write permission on the device
// node; without it, sector reads go on with the driver's own retries.
class FloppyRetryLimits : public DriverSetting {
 public:
  explicit FloppyRetryLimits(FloppyControl& control) : control_(control) {}
  ~FloppyRetryLimits() { Use(false); }
  FloppyRetryLimits(const FloppyRetryLimits&) = delete;
  FloppyRetryLimits& operator=(const FloppyRetryLimits&) = delete;

  // Makes the driver try a request once (true) or as it does itself.
  void Use(bool single_attempt);
  bool single_attempt() const { return applied_; }
  void PutBack() override { Use(false); }

 private:
  FloppyControl& control_;
  bool applied_ = false;
  bool unavailable_ = false;  // the thresholds can't be read or changed
  FloppyErrorLimits found_;
};

}  // namespace drives
