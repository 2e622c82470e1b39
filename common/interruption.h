#pragma once
#include <signal.h>

#include <string>
#include <utility>

// The signals that end a run from outside: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP (the terminal went away). A run they end says on standard error
// what it leaves incomplete, removes the stale members of the split set it
// was writing (see StaleMembers), and ends by the same signal, so that a
// calling shell or script sees why (exit status 128 + the signal's number).
//
// The handler makes only async-signal-safe calls (write, lstat, stat,
// access, unlink, sigprocmask, raise) on what the run prepared beforehand
// with the functions below, which never leave it half changed.
// This is the one piece of process-wide state of the programs: a signal
// handler has nothing else to reach it by.
namespace common {

class StaleMembers;

// Installs the three handlers (a signal the run was started with ignored,
// as by nohup, stays ignored) and ignores SIGPIPE, so a standard output
// whose reader has gone is a write error the run reports, not an end
// without a word. Called at the start of main.
void HandleSignals();

// What the handler does first: put back what the run changed outside its
// files (trakkel: the floppy driver's settings), with async-signal-safe
// calls only; nullptr: nothing.
void SetInterruptRestore(void (*restore)());

// The text a signal prints now, e.g. "\nInterrupted: DISK.Z01 is incomplete\n".
void SetInterruptText(std::string text);

// The set whose stale members a signal removes now (nullptr: none), and the
// line that tells each removal, with the member's name in its "%s".
void SetInterruptCleanup(StaleMembers* members, std::string removed_format);

// SetInterruptCleanup for the lifetime of the object, which must not outlive
// `members`.
class CleanupOnInterrupt {
 public:
  CleanupOnInterrupt(StaleMembers& members, std::string removed_format) {
    SetInterruptCleanup(&members, std::move(removed_format));
  }
  ~CleanupOnInterrupt() { SetInterruptCleanup(nullptr, ""); }
  CleanupOnInterrupt(const CleanupOnInterrupt&) = delete;
  CleanupOnInterrupt& operator=(const CleanupOnInterrupt&) = delete;
};

// Holds the three signals back for its lifetime.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace common
