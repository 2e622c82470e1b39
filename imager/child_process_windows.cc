// Child processes on Windows: CreateProcessW with the argument vector
// quoted as the C runtime splits it again (CommandLineToArgvW's rules), the
// standard handles given explicitly and the only ones it inherits. A pid
// stands for the process handle kept until WaitChild.
#include <windows.h>
//
#include <io.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "common/windows/inherited_handles.h"
#include "common/windows/wide_text.h"
#include "imager/child_process.h"

namespace trakkel {
namespace {

std::map<pid_t, HANDLE>& Children() {
  static std::map<pid_t, HANDLE> children;
  return children;
}

HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

std::wstring CommandLineOf(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    line += common::QuotedArgument(common::Widen(argument));
  }
  return line;
}

}  // namespace

int StartChild(const std::vector<std::string>& argv, const ChildIo& io, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  std::wstring line = CommandLineOf(argv);
  HANDLE input = nullptr;
  if (io.stdin_from_null) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  } else {
    input = Inheritable(::GetStdHandle(STD_INPUT_HANDLE));
  }
  HANDLE output =
      Inheritable(io.stdout_fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(io.stdout_fd))
                                    : ::GetStdHandle(STD_OUTPUT_HANDLE));
  HANDLE error = Inheritable(::GetStdHandle(STD_ERROR_HANDLE));
  const auto close_copies = [&] {
    for (HANDLE handle : {input, output, error}) {
      if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
  };
  // Its three standard handles are all the child inherits: an inheritable
  // handle of the program's own (an image, a work file) stays with it.
  const common::InheritedHandles inherited{input, output, error};
  if (inherited.error() != 0) {
    close_copies();
    return trakkel_errno_of_windows_error(inherited.error());
  }
  STARTUPINFOEXW startup{};
  startup.lpAttributeList = inherited.attributes();
  startup.StartupInfo.cb = startup.lpAttributeList ? sizeof startup : sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error;
  PROCESS_INFORMATION process{};
  // The program is looked up as CreateProcessW does (the application's
  // folder, the current one, the system's, then PATH).
  const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherited.inherit(),
                                        startup.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0,
                                        nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD code = ::GetLastError();
  close_copies();
  if (!started) return trakkel_errno_of_windows_error(code);
  ::CloseHandle(process.hThread);
  pid = static_cast<pid_t>(process.dwProcessId);
  Children()[pid] = process.hProcess;
  return 0;
}

bool WaitChild(pid_t pid) {
  const auto found = Children().find(pid);
  if (found == Children().end()) return false;
  const HANDLE process = found->second;
  Children().erase(found);
  DWORD status = 1;
  const bool ended = ::WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  return ended && status == 0;
}

}  // namespace trakkel
