#include "rescue/signals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace rescue {
namespace {

volatile std::sig_atomic_t stop_signal = 0;

void NoteSignal(int signal) { stop_signal = signal; }

}  // namespace

std::optional<common::Error> CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for Return returns at once
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(signal, &action, nullptr) != 0) return common::Error::FromErrno(errno);
  }
#ifndef _WIN32
  // Windows has no SIGPIPE: a write to a closed pipe fails there already.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return common::Error::FromErrno(errno);
#endif
  return std::nullopt;
}

bool StopRequested() { return stop_signal != 0; }

}  // namespace rescue
