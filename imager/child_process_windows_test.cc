// What a child of the copy step inherits on Windows: its three standard
// handles, and none of the program's other inheritable handles.
#include <windows.h>
//
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/windows/wide_text.h"
#include "imager/child_process.h"
#include "tests/support/files.h"

namespace trakkel {
namespace {

std::string Probe() { return testing_support::ProgramPath("handle-probe"); }

// An inheritable semaphore at count 7, what tests/support/handle_probe_windows.cc looks for.
struct InheritableSemaphore {
  InheritableSemaphore() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = ::CreateSemaphoreW(&inherit, 7, 100, nullptr);
  }
  ~InheritableSemaphore() { ::CloseHandle(handle); }
  std::string Value() const {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
  }
  HANDLE handle;
};

// The probe started as a program that inherits everything inheritable:
// Wine passes such a handle on, so the case below shows the list at work.
TEST(ChildProcessWindowsTest, WithoutAListTheProbeSeesAnInheritableHandle) {
  const InheritableSemaphore semaphore;
  ASSERT_NE(semaphore.handle, nullptr);
  std::wstring line =
      common::QuotedArgument(common::Widen(Probe())) + L" " + common::Widen(semaphore.Value());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &process));
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u) << "the probe found no semaphore";
}

// StartChild's child has its standard output (here a file) and input, and
// not the semaphore, however it takes its input.
TEST(ChildProcessWindowsTest, TheChildInheritsItsStandardHandlesAlone) {
  for (const bool stdin_from_null : {false, true}) {
    SCOPED_TRACE(stdin_from_null ? "input from NUL" : "the parent's input");
    const InheritableSemaphore semaphore;
    ASSERT_NE(semaphore.handle, nullptr);
    testing_support::TempDir dir;
    const std::string output = dir / "probe.txt";
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ChildIo io;
    io.stdin_from_null = stdin_from_null;
    io.stdout_fd = fd;
    pid_t pid = 0;
    ASSERT_EQ(StartChild({Probe(), semaphore.Value()}, io, pid), 0);
    EXPECT_FALSE(WaitChild(pid));
    ::close(fd);
    EXPECT_EQ(testing_support::ReadFile(output), "no semaphore\n");
  }
}

}  // namespace
}  // namespace trakkel
