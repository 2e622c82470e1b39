#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_io.h"
#include "common/interruption.h"
#include "splitter/run.h"

#if defined(__SANITIZE_ADDRESS__)
// A block size too large to allocate must give the program's own message,
// not an abort in the sanitizer's allocator.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

int main(int argc, char** argv) {
  const common::ReservedStreams reserved = common::ReserveStandardStreams();
  common::IgnoreFileSizeSignal();
  common::HandleSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  common::Console console(stdin, stdout);
  if (reserved.output_closed) console.OutputWasClosed();
  const int status = splitter::Run(args, console);
  return console.ExitStatus(status);
}
