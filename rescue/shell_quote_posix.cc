#include <string_view>

#include "rescue/texts.h"

namespace rescue {

// In single quotes, as sh reads them: a quote inside ends them, is given
// escaped, and opens them again.
std::string ShellQuoted(const std::string& argument) {
  constexpr std::string_view kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=+,@%-";
  if (!argument.empty() && argument.find_first_not_of(kSafe) == std::string::npos) {
    return argument;
  }
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace rescue
