#pragma once
#include <string_view>

// What the usage text says beyond its options about the system it runs on:
// nothing on Linux (usage_note_posix.cc); on Windows that /f changes
// nothing (usage_note_windows.cc).
namespace trakkel {

std::string_view UsageNote();

}  // namespace trakkel
