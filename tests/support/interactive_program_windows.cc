// InteractiveProgram on Windows: the program started with anonymous pipes
// on its standard streams (child_process_windows.cc). Its outputs are read
// by polling the pipes (PeekNamedPipe), so a wait has a time limit and no
// thread is left blocked in a read when the test closes a pipe.
#include <windows.h>
//
#include <algorithm>
#include <chrono>

#include "tests/support/child_process_windows.h"
#include "tests/support/interactive_program.h"

namespace testing_support {
namespace {

void CloseHandleOnce(void*& handle) {
  if (handle) ::CloseHandle(handle);
  handle = nullptr;
}

// The text mode's output with "\n" for each CR LF; a CR at the very end is
// held back until what follows it shows whether it starts a line end.
std::string Plain(const std::string& raw, bool ended) {
  if (!ended && !raw.empty() && raw.back() == '\r')
    return WithoutCarriageReturns(raw.substr(0, raw.size() - 1));
  return WithoutCarriageReturns(raw);
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

InteractiveProgram::InteractiveProgram(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const RunOptions& options) {
  const WindowsChild child = StartWindowsChild(program, args, options);
  process_ = child.process;
  in_ = child.in;
  out_ = child.out;
  err_ = child.err;
}

InteractiveProgram::~InteractiveProgram() {
  CloseHandleOnce(in_);
  CloseHandleOnce(out_);
  CloseHandleOnce(err_);
  if (process_) {
    ::TerminateProcess(process_, 1);
    WaitForWindowsExit(process_);
  }
}

bool InteractiveProgram::WaitFor(const std::string& text, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    if (const std::size_t at = result_.out.find(text, seen_); at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    const int left = MillisecondsLeft(deadline);
    if (left <= 0 || !ReadSome(left)) return false;
  }
}

bool InteractiveProgram::Send(const std::string& text) {
  std::size_t sent = 0;
  while (in_ && sent < text.size()) {
    DWORD put = 0;
    if (!::WriteFile(in_, text.data() + sent, static_cast<DWORD>(text.size() - sent), &put,
                     nullptr) ||
        put == 0)
      return false;
    sent += put;
  }
  return sent == text.size();
}

// Windows has no signals, and a console's Ctrl-C or Ctrl-Break does not
// reach a program whose streams are pipes under Wine: GenerateConsoleCtrlEvent
// fails there (invalid handle), with the program in a process group of its
// own and with a console of the test's own alike. The cases that send one
// are Linux's (tests/windows.cmake).
bool InteractiveProgram::Signal(int) { return false; }

bool InteractiveProgram::WaitForEnd(int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (out_ || err_) {
    const int left = MillisecondsLeft(deadline);
    if (left <= 0 || !ReadSome(left)) return false;
  }
  return true;
}

void InteractiveProgram::CloseOutput() { CloseHandleOnce(out_); }

RunResult InteractiveProgram::Finish() {
  CloseHandleOnce(in_);
  while (ReadSome(-1)) {
  }
  result_.exit_code = WaitForWindowsExit(process_);
  process_ = nullptr;
  return result_;
}

bool InteractiveProgram::ReadSome(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  void** ends[2] = {&out_, &err_};
  std::string* raws[2] = {&raw_out_, &raw_err_};
  std::string* sinks[2] = {&result_.out, &result_.err};
  for (;;) {
    if (!out_ && !err_) return false;
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
      if (!*ends[i]) continue;
      DWORD ready = 0;
      char block[65536];
      DWORD got = 0;
      // A pipe whose writer has gone fails the peek once it is drained.
      if (!::PeekNamedPipe(*ends[i], nullptr, 0, nullptr, &ready, nullptr)) {
        CloseHandleOnce(*ends[i]);
      } else if (ready == 0) {
        continue;
      } else if (::ReadFile(*ends[i], block, std::min<DWORD>(ready, sizeof block), &got, nullptr) &&
                 got > 0) {
        raws[i]->append(block, got);
      } else {
        CloseHandleOnce(*ends[i]);
      }
      *sinks[i] = Plain(*raws[i], !*ends[i]);
      changed = true;
    }
    if (changed) return true;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(5);
  }
}

}  // namespace testing_support
