#pragma once
#include <string>

#include "files/fork_content.h"
#include "files/loaded_volume.h"

// A file's two forks read from its volume, with their SHA-256 digests and
// whether any of their bytes was not read.
namespace files {

struct ExaminedFile {
  ForkContent data;
  ForkContent resource;
  std::string data_sha256;
  std::string resource_sha256;
  bool damaged = false;
};

ExaminedFile Examine(const LoadedVolume& volume, const volumes::FileEntry& entry);

// "data fork bytes 512-1023; resource fork bytes 0-99"
std::string DamageText(const ExaminedFile& file);

}  // namespace files
