#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace trakkel {

// Where a child's standard streams go; standard error always stays the
// parent's, so a tool's own diagnostics reach the user.
struct ChildIo {
  bool stdin_from_null = false;  // true: /dev/null, so it can never ask a question
  int stdout_fd = -1;            // -1: the parent's standard output
};

// Starts argv[0] (looked up in PATH when it names no directory) with the
// argument vector `argv` and the parent's environment; no shell stands
// between. Returns 0 and sets `pid`, or the errno value of the failure
// (ENOENT when there is no such program).
int StartChild(const std::vector<std::string>& argv, const ChildIo& io, pid_t& pid);

// Waits for the child to end; true when it exited with status 0.
bool WaitChild(pid_t pid);

}  // namespace trakkel
