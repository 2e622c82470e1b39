#pragma once

namespace drives {

// A setting a back end changed in a driver for the run (the floppy driver's
// parameters with /f, its error thresholds during sector reads) and puts
// back itself on every orderly way out: when the run no longer needs it, and
// in its destructor. While it lives it is registered here, so that a
// process ended by a signal can put it back first (PutBackDriverSettings).
class DriverSetting {
 public:
  DriverSetting();
  virtual ~DriverSetting();
  DriverSetting(const DriverSetting&) = delete;
  DriverSetting& operator=(const DriverSetting&) = delete;

  // Puts the driver's own value back now, if it is not there. Makes driver
  // calls only (ioctl): no allocation, no lock, no output.
  virtual void PutBack() = 0;
};

// Puts back every driver setting still changed: for a handler of SIGINT,
// SIGTERM or SIGHUP that ends the process without returning from main,
// where no destructor runs. Safe to call from such a handler while the
// program is outside a request; a signal in the middle of one may make a
// setting be put back twice, which is harmless.
void PutBackDriverSettings();

}  // namespace drives
