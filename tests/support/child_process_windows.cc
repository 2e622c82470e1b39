/*
 * Starts a program on Windows with its standard streams on anonymous pipes, and waits for its end.
 * StartWindowsChild builds the command line and the environment block, limits inheritance to the
 * child's three ends, then creates the process and hands the process handle and the parent's ends
 * to the caller. The caller reads and writes those pipes, then calls WaitForWindowsExit, which
 * uses up the process handle. The text conversion at the end stands apart and works on output
 * already collected.
 */
#include "tests/support/child_process_windows.h"

#include <cwchar>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/windows/inherited_handles.h"
#include "common/windows/wide_text.h"

namespace testing_support {
namespace {

// The parent's environment with the changes of `options`, sorted as
// CreateProcessW wants it.
std::wstring Environment(const RunOptions& options) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    // The search starts at 1 because Windows keeps entries whose names begin with "=":
    // "=C:=C:\dir" splits into "=C:" and "C:\dir".
    const std::size_t equals = text.find(L'=', 1);
    if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  ::FreeEnvironmentStringsW(block);
  // Applied after the parent's variables, so a given value replaces the inherited one and an
  // absent value removes it.
  for (const auto& [name, value] : options.env) {
    if (value) {
      variables[common::Widen(name)] = common::Widen(*value);
    } else {
      variables.erase(common::Widen(name));
    }
  }
  std::wstring environment;
  for (const auto& [name, value] : variables) environment += name + L'=' + value + L'\0';
  // Each entry ends with a null and one more ends the block: A=1 and B=2 give "A=1\0B=2\0\0".
  return environment + L'\0';
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = common::QuotedArgument(common::Widen(program));
  for (const std::string& argument : args)
    line += L' ' + common::QuotedArgument(common::Widen(argument));
  return line;
}

void CloseAll(std::initializer_list<HANDLE> handles) {
  for (HANDLE handle : handles) {
    // Null entries are skipped, so a failure halfway through creating the pipes can pass all six
    // handles.
    if (handle) ::CloseHandle(handle);
  }
}

}  // namespace

WindowsChild StartWindowsChild(const std::string& program, const std::vector<std::string>& args,
                               const RunOptions& options) {
  if (options.file_size_limit != 0) throw std::runtime_error("no file size limit on Windows");
  if (options.terminal_columns != 0) throw std::runtime_error("no pseudo-terminal on Windows");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr,
         err_read = nullptr, err_write = nullptr;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0) ||
      !::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0)) {
    CloseAll({in_read, in_write, out_read, out_write, err_read, err_write});
    throw std::runtime_error("CreatePipe failed");
  }
  // The pipes were created with both ends inheritable. A child holding a copy of in_write would
  // keep its own input from ever ending.
  for (HANDLE own : {in_write, out_read, err_read})
    ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
  if (options.no_input) {
    CloseAll({in_read, in_write});
    in_write = nullptr;
    in_read = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  }
  // Not const: CreateProcessW may write into the command line's buffer.
  std::wstring line = CommandLine(program, args);
  std::wstring environment = Environment(options);
  const std::wstring cwd = common::Widen(options.cwd);
  // The three ends are all the child inherits, whatever else of the test's
  // is inheritable (another child's ends above all, which would keep its
  // output open).
  const common::InheritedHandles inherited{in_read, out_write, err_write};
  if (inherited.error() != 0) {
    CloseAll({in_read, in_write, out_read, out_write, err_read, err_write});
    throw std::runtime_error("can't name the handles a child inherits");
  }
  STARTUPINFOEXW startup{};
  // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires; the attribute
  // list is read only then.
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read;
  startup.StartupInfo.hStdOutput = out_write;
  startup.StartupInfo.hStdError = err_write;
  startup.lpAttributeList = inherited.attributes();
  PROCESS_INFORMATION process{};
  // Wine, busy with a whole test run's processes, now and then fails to
  // start one; a second try starts it. No run of the program is repeated.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(250);
    // With no application name given, the program comes from the first, quoted word of the command
    // line. Handle inheritance must be TRUE for the attribute list's handles to reach the child.
    started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                               environment.data(), cwd.empty() ? nullptr : cwd.c_str(),
                               &startup.StartupInfo, &process);
    // Saved at once, since the CloseHandle calls below can change the last error.
    if (!started) error = ::GetLastError();
  }
  // The child holds its ends now: the parent's copies would keep its output
  // open after it ended.
  CloseAll({in_read, out_write, err_write});
  if (!started) {
    CloseAll({in_write, out_read, err_read});
    throw std::runtime_error("can't start " + program + " (Windows error " + std::to_string(error) +
                             ")");
  }
  ::CloseHandle(process.hThread);
  return {process.hProcess, in_write, out_read, err_read};
}

int WaitForWindowsExit(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  // Codes above INT_MAX turn negative: 0xC0000005, an access violation, is returned as
  // -1073741819.
  return static_cast<int>(status);
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Only a CR directly before an LF is dropped; any other stays. "a\r\nb\n" becomes "a\nb[LF
    // without CR]\n".
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) plain += "[LF without CR]";
    plain += text[at];
  }
  return plain;
}

}  // namespace testing_support
