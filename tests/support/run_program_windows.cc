// Programs run for the end-to-end tests on Windows: CreateProcessW with
// pipes on the three standard streams, the input fed and both outputs
// drained by threads of their own. Standard output and error are the
// programs' text mode there (each "\n" a CR LF): every CR LF comes back as
// "\n", so the tables compare what Linux shows; a line end without its CR
// comes back marked "[LF without CR]\n" and fails the comparison.
#include <windows.h>
//
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/windows/wide_text.h"
#include "tests/support/run_program.h"

namespace testing_support {
namespace {

// The parent's environment with the changes of `options`, sorted as
// CreateProcessW wants it.
std::wstring Environment(const RunOptions& options) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    const std::size_t equals = text.find(L'=', 1);
    if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  ::FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : options.env) {
    if (value) {
      variables[common::Widen(name)] = common::Widen(*value);
    } else {
      variables.erase(common::Widen(name));
    }
  }
  std::wstring environment;
  for (const auto& [name, value] : variables) environment += name + L'=' + value + L'\0';
  return environment + L'\0';
}

std::string Drained(HANDLE pipe) {
  std::string text;
  char block[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  ::CloseHandle(pipe);
  return text;
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) plain += "[LF without CR]";
    plain += text[at];
  }
  return plain;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  if (options.file_size_limit != 0) throw std::runtime_error("no file size limit on Windows");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr,
         err_read = nullptr, err_write = nullptr;
  if (!::CreatePipe(&in_read, &in_write, &inherit, 0) ||
      !::CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !::CreatePipe(&err_read, &err_write, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  for (HANDLE own : {in_write, out_read, err_read})
    ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
  if (options.no_input) {
    ::CloseHandle(in_read);
    in_read = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  }
  std::wstring line = common::QuotedArgument(common::Widen(program));
  for (const std::string& argument : args)
    line += L' ' + common::QuotedArgument(common::Widen(argument));
  std::wstring environment = Environment(options);
  const std::wstring cwd = common::Widen(options.cwd);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  // Wine, busy with a whole test run's processes, now and then fails to
  // start one; a second try starts it. No run of the program is repeated.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(250);
    started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT, environment.data(),
                               cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    if (!started) error = ::GetLastError();
  }
  for (HANDLE childs : {in_read, out_write, err_write}) ::CloseHandle(childs);
  if (!started) {
    for (HANDLE own : {in_write, out_read, err_read}) ::CloseHandle(own);
    throw std::runtime_error("can't start " + program + " (Windows error " + std::to_string(error) +
                             ")");
  }
  ::CloseHandle(process.hThread);
  RunResult result;
  std::thread feeder([&] {
    const std::string input = options.no_input ? std::string() : options.input;
    std::size_t fed = 0;
    DWORD put = 0;
    while (fed < input.size() && ::WriteFile(in_write, input.data() + fed,
                                             static_cast<DWORD>(input.size() - fed), &put, nullptr))
      fed += put;
    ::CloseHandle(in_write);
  });
  std::thread errors([&] { result.err = Drained(err_read); });
  result.out = Drained(out_read);
  errors.join();
  feeder.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  result.exit_code = static_cast<int>(status);
  result.out = WithoutCarriageReturns(result.out);
  result.err = WithoutCarriageReturns(result.err);
  return result;
}

}  // namespace testing_support
