#pragma once
#include <string>
#include <utility>

#include "common/exit_status.h"

namespace common {

// How a step of a run ended: done, or with the text that tells the user
// why it stopped and the exit status the run then ends with. Steps hand it
// up unprinted, after closing their files; the program's top level prints
// the message once and ends with the status. The same in every program.
struct Outcome {
  int status = kExitDone;
  std::string message;  // printed as it stands; empty when nothing is to be said (a user's quit)

  static Outcome Done() { return {}; }
  // A failure ended the run (or the user quit it).
  static Outcome Failed(std::string message) { return {kExitFailed, std::move(message)}; }
  // The command line was refused.
  static Outcome Refused(std::string message) { return {kExitUsage, std::move(message)}; }
  bool ok() const { return status == kExitDone; }
};

}  // namespace common
