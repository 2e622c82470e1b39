#pragma once
#include <cstdint>
#include <string>

#include "common/file_io.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

namespace splitter {

// Moves the bytes of `blocks` blocks of settings.buffersize bytes and one
// block of `left` bytes from settings.input to settings.output, from their
// current positions on, and leaves both positions just past them. The kernel
// copies what it can (settings.kernel_copy; two regular files on one file
// system); the rest passes through settings.buffer in blocks of at most
// settings.buffersize bytes, every read bringing and every write taking the
// full count. Failed, naming the file, when the source ends early or the
// destination takes fewer bytes (a full disk, a file-size limit).
Outcome CopyBlocks(Settings& settings, std::int64_t blocks, std::int64_t left);

// Opens `path` for reading; false when it can't be opened or is a
// directory, which holds no bytes to split or join.
bool OpenInput(common::InputFile& file, const std::string& path);

// "\n Read error on NAME: REASON\n", "\n Write error on NAME: REASON\n".
std::string ReadErrorMessage(const common::InputFile& file);
std::string WriteErrorMessage(const common::OutputFile& file);

}  // namespace splitter
