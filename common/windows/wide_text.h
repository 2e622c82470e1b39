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

}  // namespace common
