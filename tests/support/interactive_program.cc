/*
 * Drives a child process step by step from a single thread. Output is read only while WaitFor,
 * WaitForEnd or Finish runs: all three go through ReadSome, which appends to the stored result
 * that WaitFor searches. A descriptor of -1 stands for a closed stream, and a pid of -1 for no
 * child left to wait for. Finish belongs at the end of a run, as it closes the input, drains the
 * outputs and collects the exit code.
 */
#include "tests/support/interactive_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/child_process.h"

namespace testing_support {
namespace {

// Resetting the caller's variable keeps a second close from hitting a number the system has since
// given to another file.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

InteractiveProgram::InteractiveProgram(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const RunOptions& options) {
  const Child child = StartChild(program, args, options);
  pid_ = child.pid;
  in_ = child.in;
  out_ = child.out;
  err_ = child.err;
  terminal_ = child.terminal;
}

InteractiveProgram::~InteractiveProgram() {
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
  // Finish resets the pid, so this is for a run that was never finished; waiting after the kill
  // keeps the child from staying a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool InteractiveProgram::WaitFor(const std::string& text, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // The search comes before any read, since the text may have arrived with an earlier one. After
    // "Insert disk" matches "disk", seen_ is 11, so the next wait for "disk" needs a new one.
    if (const std::size_t at = result_.out.find(text, seen_); at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // ReadSome also returns true for standard error or a stream that closed, so the time left is
    // worked out afresh on each pass.
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
}

bool InteractiveProgram::Send(const std::string& text) {
  std::size_t sent = 0;
  while (in_ >= 0 && sent < text.size()) {
    const ssize_t put = ::write(in_, text.data() + sent, text.size() - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += static_cast<std::size_t>(put);
  }
  // With standard input closed nothing is sent, which makes this false for any text but an empty
  // one.
  return sent == text.size();
}

bool InteractiveProgram::Signal(int signal) { return pid_ > 0 && ::kill(pid_, signal) == 0; }

bool InteractiveProgram::WaitForEnd(int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (out_ >= 0 || err_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
  return true;
}

void InteractiveProgram::CloseOutput() { CloseFd(out_); }

RunResult InteractiveProgram::Finish() {
  // A terminal stays open until the program has gone: it ends its input
  // with the end-of-file character instead.
  if (terminal_) Send(std::string(1, kEndOfInput));
  CloseFd(in_);
  // The outputs are drained without a time limit before the wait for the exit, because a child
  // blocked on a full pipe would never end.
  while (ReadSome(-1)) {
  }
  result_.exit_code = WaitForExit(pid_);
  pid_ = -1;
  return result_;
}

bool InteractiveProgram::ReadSome(int timeout_ms) {
  if (out_ < 0 && err_ < 0) return false;
  // poll skips negative descriptors and reports no events for them, so a closed stream can stay in
  // the array.
  struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout_ms);
  // An interrupted poll counts as progress, so that the caller tries again with the time it has
  // left.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  int* ends[2] = {&out_, &err_};
  std::string* sinks[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    // A hang-up can come without POLLIN; the read then gives end of file or an error, and either
    // one closes the stream.
    if (*ends[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char block[65536];
    const ssize_t got = ::read(*ends[i], block, sizeof block);
    if (got > 0) {
      sinks[i]->append(block, static_cast<std::size_t>(got));
    } else {
      CloseFd(*ends[i]);
    }
  }
  return true;
}

}  // namespace testing_support
