#pragma once
#include <string>

// getopt_long's complaints about a command line, in its own words, for
// the programs that print every message themselves (opterr = 0) behind
// their own name: trakkel-rescue and trakkel-files.
namespace common {

std::string UnrecognizedOption(const std::string& option);
std::string InvalidOption(char letter);
std::string LongOptionNeedsArgument(const std::string& option);
std::string ShortOptionNeedsArgument(char letter);
std::string LongOptionTakesNoArgument(const std::string& option);

// What getopt_long found wrong with the option it stopped at: `result` is
// what it returned (':' for a missing argument, else '?'), `argument` the
// word it stopped at (argv[optind - 1], or null), `letter` its optopt.
std::string OptionFault(int result, const char* argument, int letter);

}  // namespace common
