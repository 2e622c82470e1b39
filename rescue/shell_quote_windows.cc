#include <string_view>

#include "rescue/texts.h"

namespace rescue {

// In double quotes, for cmd.exe, which takes single quotes as letters and
// "&", "(", "^" and the like outside double quotes as its own; the
// program then splits the line as the C runtime does, so a backslash is
// doubled only where it comes before a quote, the closing one included.
std::string ShellQuoted(const std::string& argument) {
  constexpr std::string_view kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=+,@-\\";
  if (!argument.empty() && argument.find_first_not_of(kSafe) == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

}  // namespace rescue
