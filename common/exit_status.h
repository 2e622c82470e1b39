#pragma once

// The exit status of every program, the same three values in all of them.
namespace common {

inline constexpr int kExitDone = 0;    // the job was done
inline constexpr int kExitFailed = 1;  // a failure message ended the run, or the user quit
inline constexpr int kExitUsage = 2;   // the command line was refused (usage text, unknown
                                       // mode, option or drive)

}  // namespace common
