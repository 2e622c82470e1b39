#pragma once

namespace rescue {

// SIGINT, SIGTERM and SIGHUP end a run after the request under way, so the
// map is written and the image left whole: their handlers only note the
// signal, and a blocked wait (the prompt) returns. SIGPIPE is ignored, so a
// closed standard output is a write error to report, not the end.
// The note is the one process-wide value of the program: a signal handler
// can reach nothing else.
void CatchStopSignals();
bool StopRequested();
// The signal that asked to stop, 0 for none.
int StopSignal();

}  // namespace rescue
