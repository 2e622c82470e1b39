#pragma once
#include <string>
#include <string_view>

// UTF-8, the programs' text inside, and UTF-16, Win32's (wide_text_windows.cc).
namespace common {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// One argument of a CreateProcessW command line as the C runtime splits it
// again (CommandLineToArgvW's rules): in quotes when it holds a space, a
// tab or a quote (or is empty), each quote behind a backslash, and the
// backslashes before a quote or the closing quote doubled.
std::wstring QuotedArgument(const std::wstring& argument);

// The C runtime's _wopen (the same flags and mode, binary unless _O_TEXT),
// but sharing the file for deletion as well: as on POSIX, a file the
// program holds open can still be removed or renamed by name (a work file
// once it is linked under its volume's name, a part taken away, a medium
// swapped at a drive's path), where the runtime's own open refuses that to
// everyone until it is closed (wide_paths_windows.cc).
int OpenShared(const std::wstring& path, int flags, int mode);

}  // namespace common
