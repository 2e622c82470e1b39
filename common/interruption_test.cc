#include "common/interruption.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "common/stale_members.h"
#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::FileExists;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Ended {
  int signal = 0;  // the signal the process ended by, 0 when it exited
  std::string err;
};

// Runs `body` in a child with the handlers installed (after `before`, what
// the child's parent left it) and standard error on a pipe; the child is
// expected to end by a signal.
template <typename Body>
Ended RunChild(Body body, const std::function<void()>& before = {}) {
  int pipe_ends[2];
  EXPECT_EQ(::pipe(pipe_ends), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], 2);
    ::close(pipe_ends[0]);
    // As from a terminal, whatever the test runner was started with.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (before) before();
    HandleSignals();
    body();
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  Ended ended;
  char block[512];
  ssize_t got;
  while ((got = ::read(pipe_ends[0], block, sizeof block)) > 0) ended.err.append(block, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

// The run ends by the signal itself, after the prepared line and the
// removal of the stale members it was told of.
TEST(InterruptionTest, ASignalEndsTheRunWithItsLineAndRemovesStaleMembers) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteFile(dir / "SET.CHK", "Number_of_disks = 3\n");
    WriteFile(dir / "SET.ZLB", "part 0");
    WriteFile(dir / "SET.Z02", "another disk's part 2");
    const Ended ended = RunChild([&] {
      StaleMembers members;
      members.Claim(dir / "SET", dir / "SET.CHK", *IdentityOfPath(dir / "SET.CHK"), 3, {});
      members.Created(0, *IdentityOfPath(dir / "SET.ZLB"));
      const CleanupOnInterrupt cleanup(members, "\nRemoved %s\n");
      SetInterruptText("\nInterrupted: SET.Z01 is incomplete\n");
      ::raise(signal);
    });
    EXPECT_EQ(ended.signal, signal);
    EXPECT_EQ(ended.err,
              "\nInterrupted: SET.Z01 is incomplete\n\nRemoved " + (dir / "SET.Z02") + "\n");
    EXPECT_FALSE(FileExists(dir / "SET.Z02"));
    EXPECT_TRUE(FileExists(dir / "SET.ZLB"));
  }
}

// What the run changed outside its files is put back first.
void Restore() { (void)!::write(2, "put back", 8); }

TEST(InterruptionTest, WhatTheRunChangedIsPutBackFirst) {
  const Ended ended = RunChild([] {
    SetInterruptRestore(Restore);
    SetInterruptText("\nInterrupted\n");
    ::raise(SIGINT);
  });
  EXPECT_EQ(ended.signal, SIGINT);
  EXPECT_EQ(ended.err, "put back\nInterrupted\n");
}

// While the handler's texts change, the signal waits; it comes right after.
TEST(InterruptionTest, HeldSignalsComeAfterwards) {
  const Ended ended = RunChild([] {
    {
      const InterruptsHeld held;
      ::raise(SIGTERM);
      SetInterruptText("\nInterrupted: nothing was written\n");
    }
    ::_exit(3);  // not reached
  });
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ended.err, "\nInterrupted: nothing was written\n");
}

// A signal ignored when the run starts (nohup, a background job of a
// script) stays ignored; the others still end the run.
TEST(InterruptionTest, ASignalIgnoredFromTheStartStaysIgnored) {
  for (const int ignored : {SIGINT, SIGTERM, SIGHUP}) {
    const int other = ignored == SIGHUP ? SIGINT : SIGHUP;
    const Ended ended = RunChild(
        [&] {
          SetInterruptText("\nInterrupted\n");
          ::raise(ignored);
          ::raise(other);
          ::_exit(3);  // not reached
        },
        [&] { std::signal(ignored, SIG_IGN); });
    EXPECT_EQ(ended.signal, other) << ignored;
    EXPECT_EQ(ended.err, "\nInterrupted\n") << ignored;
  }
}

// A standard output whose reader has gone is a write error, not an end.
TEST(InterruptionTest, SigpipeIsIgnored) {
  const Ended ended = RunChild([] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(4);
    ::close(ends[0]);
    const bool failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    ::_exit(failed ? 0 : 5);
  });
  EXPECT_EQ(ended.signal, 0);
}

}  // namespace
}  // namespace common
