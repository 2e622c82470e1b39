#include "splitter/block_copy.h"

#include <filesystem>

namespace splitter {
namespace {

Outcome CopyBlock(Settings& settings, std::size_t size) {
  char* block = settings.buffer.get();
  if (!settings.input.ReadExactly(block, size)) return Outcome::Failed(ReadErrorMessage(settings.input));
  if (!settings.output.Write(block, size)) return Outcome::Failed(WriteErrorMessage(settings.output));
  return Outcome::Done();
}

}  // namespace

Outcome CopyBlocks(Settings& settings, std::int64_t blocks, std::int64_t left) {
  const auto full = static_cast<std::size_t>(settings.buffersize);
  for (std::int64_t i = 0; i < blocks; ++i) {
    if (Outcome outcome = CopyBlock(settings, full); !outcome.ok()) return outcome;
  }
  if (left > 0) return CopyBlock(settings, static_cast<std::size_t>(left));
  return Outcome::Done();
}

bool OpenInput(common::InputFile& file, const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return false;
  return file.Open(path);
}

std::string ReadErrorMessage(const common::InputFile& file) { return "\n " + file.ErrorText() + "\n"; }

std::string WriteErrorMessage(const common::OutputFile& file) { return "\n " + file.ErrorText() + "\n"; }

}  // namespace splitter
