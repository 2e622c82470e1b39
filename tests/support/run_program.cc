/*
 * Runs a child program to its end and collects both outputs and the exit status. Exchange serves
 * the three streams from one poll loop, so neither output has to wait for the other to end, and
 * the exit status is asked for only after both have closed.
 */
#include "tests/support/run_program.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace testing_support {
namespace {

// Feeds `input` to `in_fd` and drains both output pipes until they close.
void Exchange(const std::string& input, int in_fd, int out_fd, int err_fd, RunResult& result) {
  std::size_t fed = 0;
  // With nothing to feed, the child sees the end of its input from the start.
  if (input.empty() && in_fd >= 0) {
    ::close(in_fd);
    in_fd = -1;
  }
  while (out_fd >= 0 || err_fd >= 0) {
    struct pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    char block[65536];
    int* outputs[2] = {&out_fd, &err_fd};
    std::string* sinks[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (*outputs[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(*outputs[i], block, sizeof block);
      if (got > 0) {
        sinks[i]->append(block, static_cast<std::size_t>(got));
      } else {
        ::close(*outputs[i]);
        *outputs[i] = -1;
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::write(in_fd, input.data() + fed, input.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      // A failed write ends only the feeding; the outputs are still read to their end.
      if (put < 0 || fed == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  // The child may close both outputs before it has taken all its input; the rest is then dropped.
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  const Child child = StartChild(program, args, options);
  RunResult result;
  std::string input = options.no_input ? std::string() : options.input;
  // The character follows the caller's text, so a terminal's input is never empty and Exchange
  // doesn't close it early.
  if (child.terminal) input += kEndOfInput;
  Exchange(input, child.in, child.out, child.err, result);
  result.exit_code = WaitForExit(child.pid);
  return result;
}

}  // namespace testing_support
