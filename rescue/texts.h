#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rescue/settings.h"

namespace rescue {

// --help: what the program does, its options, drives and exit statuses.
std::string HelpText();
// After a refused command line, on standard error.
std::string UsageHint();
std::string VersionText();

// 1474560 -> "1,474,560".
std::string Grouped(std::int64_t value);

// The argument as a shell reads it back: as it is when that is safe,
// else in single quotes.
std::string ShellQuoted(const std::string& argument);

// The command that goes on with this run's image and map.
std::string ResumeCommand(const Settings& settings);

}  // namespace rescue
