#pragma once
#include <string>

// The texts trakkel-files writes to the user.
namespace files {

std::string HelpText();
std::string UsageHint();
std::string VersionText();
// "trakkel-files: TEXT\n"
std::string Message(const std::string& text);

}  // namespace files
