#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A Mac volume's folders and files as trakkel-files gives them back, the
// same for every file system it reads (HFS, MFS): each entry's path of Mac
// Roman names from the root, its Finder info, dates and both forks with the
// byte extents that hold them in the volume's bytes. Filled by each file
// system's reader from its own walk; nothing here does I/O.
namespace volumes {

// `length` bytes at `offset` of the volume's bytes (not of the image file:
// a partition or a DiskCopy header lies before them).
struct ByteExtent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct ForkPlace {
  std::uint64_t length = 0;         // the fork's logical length
  std::vector<ByteExtent> extents;  // in fork order, covering `length` when complete
  bool complete = true;             // false: some bytes have no known place
  std::string fault;                // why not complete
};

struct FileEntry {
  enum class Kind { kFolder, kFile };
  Kind kind = Kind::kFile;
  std::uint32_t id = 0;
  std::vector<std::string> path;  // Mac Roman names, the root folder's (the volume's) first
  bool path_complete = true;      // false: an ancestor is unknown, the path starts below it
  std::array<std::uint8_t, 16> finder_info{};           // FInfo / DInfo as stored
  std::array<std::uint8_t, 16> extended_finder_info{};  // FXInfo / DXInfo (zero on MFS)
  std::uint32_t created = 0;  // Mac dates: seconds since 1904, the volume's local time
  std::uint32_t modified = 0;
  bool locked = false;
  ForkPlace data;      // files only
  ForkPlace resource;  // files only
};

struct FileTree {
  std::string file_system;  // "HFS" or "MFS"
  std::string volume_name;  // Mac Roman bytes
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  std::uint64_t size = 0;          // bytes of the volume
  std::vector<FileEntry> entries;  // every folder (the root first) and file
  // What could not be read of the structures, one line each, for the user:
  // "catalog node 5 unread: files of 'Disk:Letters' may be missing".
  std::vector<std::string> problems;
};

}  // namespace volumes
