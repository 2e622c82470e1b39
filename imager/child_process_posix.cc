/*
 * Runs a program through posix_spawnp and reports how it ended. StartChild turns ChildIo into file
 * actions that are carried out in the child, so the parent's own streams stay as they are. The pid
 * it sets goes to WaitChild, which also reaps the child; without that call an ended child stays a
 * zombie.
 */
#include "imager/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace trakkel {

int StartChild(const std::vector<std::string>& argv, const ChildIo& io, pid_t& pid) {
  // The pointers lead into argv's own strings, and the closing null ends the vector.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return error;
  int error = 0;
  if (io.stdin_from_null) {
    error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (error == 0 && io.stdout_fd >= 0) {
    error = posix_spawn_file_actions_adddup2(&actions, io.stdout_fd, 1);
  }
  // trakkel ignores SIGPIPE for itself; a child gets the usual default.
  posix_spawnattr_t attributes;
  if (error == 0) error = posix_spawnattr_init(&attributes);
  if (error == 0) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the set above is ignored, and an ignored SIGPIPE would stay ignored across
    // the exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

bool WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal that interrupts the wait says nothing about the child, so the wait starts again.
    if (errno != EINTR) return false;
  }
  // A child killed by a signal counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace trakkel
