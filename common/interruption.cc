#include "common/interruption.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "common/stale_members.h"

namespace common {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads. The text changes with every file a run starts,
// so it takes no system call: the run fills the slot the handler does not
// read, then switches. The cleanup changes while the signals are held back.
struct Prepared {
  std::string texts[2] = {"\nInterrupted\n", ""};
  std::atomic<int> current{0};
  std::atomic<void (*)()> restore{nullptr};
  StaleMembers* members = nullptr;
  std::string removed_before;  // the removal line around the name
  std::string removed_after;
};

Prepared& State() {
  static Prepared prepared;
  return prepared;
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void WriteAll(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(2, text, size);
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteAll(const std::string& text) { WriteAll(text.data(), text.size()); }

void TellRemoved(const char* name) {
  WriteAll(State().removed_before);
  WriteAll(name, std::strlen(name));
  WriteAll(State().removed_after);
}

extern "C" void EndRun(int signal) {
  Prepared& state = State();
  if (void (*restore)() = state.restore.load()) restore();
  WriteAll(state.texts[state.current.load()]);
  if (state.members) state.members->RemoveFromHandler(TellRemoved);
  // End by the signal itself, as if it had not been caught.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::_exit(128 + signal);
}

}  // namespace

void HandleSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = EndRun;
  // One ending at a time: the others wait while the handler runs.
  action.sa_mask = EndingSignals();
  for (const int signal : kEndingSignals) {
    // One ignored from the start (nohup, a script's background job) is
    // meant to pass the run by: it stays so.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void SetInterruptRestore(void (*restore)()) { State().restore.store(restore); }

void SetInterruptText(std::string text) {
  Prepared& state = State();
  const int next = 1 - state.current.load();
  state.texts[next] = std::move(text);
  state.current.store(next);
}

void SetInterruptCleanup(StaleMembers* members, std::string removed_format) {
  const InterruptsHeld held;
  Prepared& state = State();
  state.members = members;
  const std::size_t at = removed_format.find("%s");
  state.removed_before = removed_format.substr(0, at);
  state.removed_after = at == std::string::npos ? "" : removed_format.substr(at + 2);
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = EndingSignals();
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace common
