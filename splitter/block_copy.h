#pragma once
#include <cstdint>
#include <string>

#include "common/file_io.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

namespace splitter {

// Moves `blocks` blocks of settings.buffersize bytes, then one block of
// `left` bytes when `left` is above 0, from settings.input to
// settings.output through settings.buffer. Every read must bring and every
// write must take the full count; otherwise Failed, naming the file.
Outcome CopyBlocks(Settings& settings, std::int64_t blocks, std::int64_t left);

// Opens `path` for reading; false when it can't be opened or is a
// directory, which holds no bytes to split or join.
bool OpenInput(common::InputFile& file, const std::string& path);

// "\n Read error on NAME: REASON\n", "\n Write error on NAME: REASON\n".
std::string ReadErrorMessage(const common::InputFile& file);
std::string WriteErrorMessage(const common::OutputFile& file);

}  // namespace splitter
