#pragma once
#include <string>

#include "common/console.h"
#include "common/file_identity.h"
#include "common/file_io.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

// The checks on every file a split or a join writes: never one of its inputs
// (under any name), never standard input or output, never another member of
// the set it writes, always a file to hold data. They are made on the
// opened file before anything in it is emptied, so a name re-pointed while
// the job waits at a disk prompt is caught too.
namespace splitter {

// Why `output` is refused, being `kept`; `is_input` (with the output's name
// in its "%s") when it is one of the inputs.
std::string KeptMessage(const std::string& output, const common::KeptFile& kept,
                        const char* is_input);

// Creates `name` into settings.output, compared with settings.kept; once
// open, the file is added to settings.kept, as member `member` of the set
// settings.outputname names when it is one (-1: the info file). kCantOpen
// is left to the caller's retry question or message; the other refusals
// are told by Refusal. With `empty` false the file is opened but not
// emptied yet: the caller empties it once what goes into it can be read.
inline constexpr int kNotAMember = -2;
common::OutputStatus CreateOutput(Settings& settings, const std::string& name,
                                  int member = kNotAMember, bool empty = true);

// The message that refuses `name` after CreateOutput gave kNotAFile or kKept.
std::string Refusal(const Settings& settings, const std::string& name, common::OutputStatus status,
                    const char* is_input);

}  // namespace splitter
