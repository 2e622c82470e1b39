// Programs run for the end-to-end tests on Windows: started with pipes on
// the three standard streams (child_process_windows.cc), the input fed and
// both outputs drained by threads of their own, each CR LF of the text
// mode brought back to "\n".
#include <windows.h>
//
#include <string>
#include <thread>

#include "tests/support/child_process_windows.h"
#include "tests/support/run_program.h"

namespace testing_support {
namespace {

std::string Drained(HANDLE pipe) {
  std::string text;
  char block[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  ::CloseHandle(pipe);
  return text;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  const WindowsChild child = StartWindowsChild(program, args, options);
  RunResult result;
  std::thread feeder([&] {
    if (!child.in) return;
    const std::string& input = options.input;
    std::size_t fed = 0;
    DWORD put = 0;
    while (fed < input.size() && ::WriteFile(child.in, input.data() + fed,
                                             static_cast<DWORD>(input.size() - fed), &put, nullptr))
      fed += put;
    ::CloseHandle(child.in);
  });
  std::thread errors([&] { result.err = Drained(child.err); });
  result.out = Drained(child.out);
  errors.join();
  feeder.join();
  result.exit_code = WaitForWindowsExit(child.process);
  result.out = WithoutCarriageReturns(result.out);
  result.err = WithoutCarriageReturns(result.err);
  return result;
}

}  // namespace testing_support
