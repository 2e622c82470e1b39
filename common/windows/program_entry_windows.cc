// How a program starts on Windows: wmain takes the arguments as UTF-16
// and hands them on as UTF-8, the programs' text inside; the console shows
// UTF-8, so Mac names print alike on both systems. Standard output and
// error are in text mode, as on DOS (each "\n" a CR LF on the console and
// in a file the user redirects to); standard input and every file the
// programs open are binary (binary_mode_windows.cc). Each program's main is compiled
// as TrakkelMain for this (cmake/TrakkelProgram.cmake).
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "common/windows/wide_text.h"

int TrakkelMain(int argc, char** argv);

extern "C" int wmain(int argc, wchar_t** argv) {
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_TEXT);
  ::_setmode(2, _O_TEXT);
  std::vector<std::string> arguments;
  for (int at = 0; at < argc; ++at) arguments.push_back(common::Narrow(argv[at]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return TrakkelMain(argc, pointers.data());
}
