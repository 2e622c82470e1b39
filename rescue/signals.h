#pragma once
#include <optional>

#include "common/error.h"

namespace rescue {

// SIGINT, SIGTERM and SIGHUP end a run after the request under way, so the
// map is written and the image left whole: their handlers only note the
// signal, and a blocked wait (the prompt) returns. SIGPIPE is ignored, so a
// closed standard output is a write error to report, not the end.
// The note is the one process-wide value of the program: a signal handler
// can reach nothing else.
// On a failure, its reason (then a stop would not leave the files whole).
std::optional<common::Error> CatchStopSignals();
bool StopRequested();

}  // namespace rescue
