#pragma once
#include <string>

// The texts trakkel-files writes to the user.
namespace files {

std::string HelpText();
std::string UsageHint();
std::string VersionText();
// "trakkel-files: TEXT\n"
std::string Message(const std::string& text);
// What a signal that ends the run says: "interrupted", or while a volume's
// files go into `folder`, that it is left incomplete (its manifest, written
// last, missing).
std::string Interrupted(const std::string& folder = "");

}  // namespace files
