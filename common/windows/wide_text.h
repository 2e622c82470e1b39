#pragma once
#include <string>
#include <string_view>

// UTF-8, the programs' text inside, and UTF-16, Win32's (wide_text_windows.cc).
namespace common {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace common
