// Every file a program or test of the Windows build opens is binary:
// without this the CRT turns "\n" into "\r\n" on writing and ends a read at
// ^Z (mingw-w64's binmode.o is empty). Set before main, after the standard
// streams have their text mode; CMake links this into every executable.
#include <fcntl.h>
#include <stdlib.h>

namespace {

[[maybe_unused]] const bool binary_files = (_fmode = _O_BINARY, true);

}  // namespace
