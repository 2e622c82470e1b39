#include "tests/support/child_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace testing_support {
namespace {

void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// A pseudo-terminal `columns` wide with echo off: its master and slave ends.
std::pair<int, int> OpenTerminal(int columns) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios modes{};
  if (::tcgetattr(slave, &modes) == 0) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    ::tcsetattr(slave, TCSANOW, &modes);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return {master, slave};
}

// In the child, after fork: never returns. `terminal`: in_fd is a
// terminal's slave side, to become the controlling terminal.
[[noreturn]] void BecomeProgram(const std::string& program, char* const argv[],
                                const RunOptions& options, int in_fd, int out_fd, int err_fd,
                                bool terminal) {
  if (terminal) {
    ::setsid();
    ::ioctl(in_fd, TIOCSCTTY, 0);
  }
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  for (const auto& [name, value] : options.env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
  if (options.file_size_limit > 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                           static_cast<rlim_t>(options.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The signals that end a run as from a terminal, though the test runner
  // may have been started with them ignored (nohup, a background job).
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  ::execve(program.c_str(), argv, environ);
  ::_exit(127);
}

}  // namespace

Child StartChild(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options) {
  int in[2], out[2], err[2];
  Pipe(err);
  const bool terminal = options.terminal_columns > 0;
  if (terminal) {
    // Standard input and output both on the terminal: `in` and `out` are
    // the master side (twice, so that each end can be closed alone).
    const auto [master, slave] = OpenTerminal(options.terminal_columns);
    in[0] = slave;
    in[1] = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
    out[0] = master;
    out[1] = ::fcntl(slave, F_DUPFD_CLOEXEC, 0);
  } else {
    Pipe(in);
    Pipe(out);
  }
  int child_in = in[0];
  if (options.no_input && !terminal) {
    ::close(in[0]);
    ::close(in[1]);
    in[1] = -1;
    child_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  // Built before fork: the child only calls what is safe after it.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  Child child;
  child.pid = ::fork();
  if (child.pid < 0) throw std::runtime_error("fork failed");
  if (child.pid == 0)
    BecomeProgram(program, argv.data(), options, child_in, out[1], err[1], terminal);
  ::close(child_in);
  ::close(out[1]);
  ::close(err[1]);
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  child.terminal = terminal;
  return child;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
