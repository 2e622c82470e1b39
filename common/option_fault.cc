#include "common/option_fault.h"

#include <cstring>

namespace common {
namespace {

// The long option's name as it was written, without "=VALUE".
std::string WrittenOption(const char* argument) {
  const std::string written = argument;
  return written.substr(0, written.find('='));
}

}  // namespace

std::string UnrecognizedOption(const std::string& option) {
  return "unrecognized option '" + option + "'";
}
std::string InvalidOption(char letter) { return std::string("invalid option -- '") + letter + "'"; }
std::string LongOptionNeedsArgument(const std::string& option) {
  return "option '" + option + "' requires an argument";
}
std::string ShortOptionNeedsArgument(char letter) {
  return std::string("option requires an argument -- '") + letter + "'";
}
std::string LongOptionTakesNoArgument(const std::string& option) {
  return "option '" + option + "' doesn't allow an argument";
}

std::string OptionFault(int result, const char* argument, int letter) {
  const bool is_long = argument != nullptr && std::strncmp(argument, "--", 2) == 0;
  if (result == ':') {
    // A BSD getopt_long (mingw-w64's) returns ':' also for an argument
    // given to an option that takes none; a word with "=" had one.
    if (is_long && std::strchr(argument, '=') != nullptr)
      return LongOptionTakesNoArgument(WrittenOption(argument));
    if (is_long) return LongOptionNeedsArgument(WrittenOption(argument));
    return ShortOptionNeedsArgument(static_cast<char>(letter));
  }
  if (is_long && letter != 0) return LongOptionTakesNoArgument(WrittenOption(argument));
  if (is_long) return UnrecognizedOption(WrittenOption(argument));
  return InvalidOption(static_cast<char>(letter));
}

}  // namespace common
