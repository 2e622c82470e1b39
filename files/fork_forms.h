#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The files that carry what a plain file can't: the Finder info and the
// resource fork, in the forms of --forks.
//
// AppleDouble v2 (the `._NAME` beside NAME), exactly as macOS's merge code
// takes it: magic 0x00051607, version 0x00020000, 16 zero bytes, two
// entries: the Finder info (entry 9, 32 bytes at 50: FInfo or DInfo, then
// FXInfo or DXInfo), then the resource fork (entry 2 at 82, present even
// when empty, and last). No third entry: macOS refuses one.
//
// AppleSingle v2 (NAME.as): entries 3 (the name, Mac Roman as stored), 8
// (dates, seconds since 2000-01-01 00:00, the volume's local dates taken
// as this machine's), 9, 10 (the locked bit), 2 and 1 (the data fork).
//
// MacBinary II (NAME.bin): images::MacBinaryHeader, both forks padded.
//
// Each is made as a layout: the bytes made here and, between them, the
// places of the forks, which are read from the volume as the file is
// written. The headers take the forks' lengths from the catalog.
namespace files {

struct MacFile {
  std::string name;                            // Mac Roman, as on the volume
  std::array<std::uint8_t, 32> finder_info{};  // FInfo + FXInfo (or DInfo + DXInfo)
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  bool locked = false;
  std::uint64_t data_length = 0;
  std::uint64_t resource_length = 0;
};

struct Piece {
  enum class Kind { kBytes, kDataFork, kResourceFork };
  Kind kind = Kind::kBytes;
  std::string bytes;  // of kBytes
};
using Layout = std::vector<Piece>;

Layout AppleDouble(const MacFile& file);
Layout AppleSingle(const MacFile& file);
// Empty when the name can't be a MacBinary name (a NUL in it); the caller
// then writes another form.
Layout MacBinary(const MacFile& file);

// The file a layout makes with these forks: for tests and small files.
std::string Assemble(const Layout& layout, const std::string& data, const std::string& resource);

}  // namespace files
