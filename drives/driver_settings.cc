#include "drives/driver_settings.h"

#include <atomic>

namespace drives {
namespace {

// Two drives with two settings each, and room to spare; fixed, so a signal
// handler walks it without allocating.
constexpr int kSlots = 8;
std::atomic<DriverSetting*> registered[kSlots];

}  // namespace

DriverSetting::DriverSetting() {
  for (std::atomic<DriverSetting*>& slot : registered) {
    DriverSetting* empty = nullptr;
    if (slot.compare_exchange_strong(empty, this)) return;
  }
}

DriverSetting::~DriverSetting() {
  for (std::atomic<DriverSetting*>& slot : registered) {
    DriverSetting* self = this;
    slot.compare_exchange_strong(self, nullptr);
  }
}

void PutBackDriverSettings() {
  for (std::atomic<DriverSetting*>& slot : registered) {
    if (DriverSetting* setting = slot.load()) setting->PutBack();
  }
}

}  // namespace drives
