#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

// The two ways zelbrin waits for the user. A disk prompt reads one character
// of whatever is waiting; a retry question reads one word and leaves the rest
// of its line, so the disk prompt that follows a retry answer is satisfied at
// once by that answer's line end.
namespace splitter {

// `text` with `name` in place of its "%s".
std::string WithName(std::string_view text, std::string_view name);

// "Please insert disk A" and one character, when settings.prompt is set.
void WaitForDisk(const Settings& settings, common::Console& console, int a);

enum class Answer { kRetry, kQuit, kEndOfInput };

// Prints `question` with `name` in its "%s" and reads the answer word into
// settings.key: a word starting with Q or q quits, any other word retries.
Answer AskRetry(Settings& settings, common::Console& console, const char* question,
                const std::string& name);

// The disk that member `index` of a set lives on: the info file and part 0
// on disk 1, part k on disk k + 1. Zero for part 0, whose disk was asked for
// with the info file.
int DiskToAskFor(int index);

// Opens member `index` of the set with base name `base` by `open`, with the
// disk prompt before each attempt and the retry question after each failure.
// Done when it is open; Quit when the user quits or standard input ends.
Outcome OpenMember(Settings& settings, common::Console& console, std::string_view base, int index,
                   const char* question, const std::function<bool(const std::string&)>& open);

}  // namespace splitter
