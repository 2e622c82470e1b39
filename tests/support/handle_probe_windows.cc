// A child for the tests of what a child process inherits: its one argument
// is a handle's value in hex. When that value names, in this process, a
// semaphore it may release (one of the parent's, inherited), it writes
// "semaphore at N\n" (N its count before) and ends with 0; otherwise it
// writes "no semaphore\n" and ends with 1. A semaphore, because the value
// may well name some other handle of the child's own.
#include <windows.h>
//
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The bytes as they are, whatever mode the C runtime keeps its streams in.
void Say(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: handle-probe HANDLE\n");
    return 2;
  }
  const HANDLE handle = reinterpret_cast<HANDLE>(std::strtoull(argv[1], nullptr, 16));
  DWORD flags = 0;
  LONG before = 0;
  if (!::GetHandleInformation(handle, &flags) || !::ReleaseSemaphore(handle, 1, &before)) {
    Say("no semaphore\n");
    return 1;
  }
  Say("semaphore at " + std::to_string(before) + "\n");
  return 0;
}
