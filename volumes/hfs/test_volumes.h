#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drives/geometry.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "volumes/hfs/disk.h"

// Real HFS volumes for the tests, made by hfsutils in a scratch directory
// that is also HOME (hfsutils keeps its current volume in ~/.hcwd).
namespace hfs::test {

class VolumeMaker {
 public:
  // Runs an hfsutils (or coreutils) tool in the scratch directory; a
  // failure is a test failure unless `may_fail`.
  testing_support::RunResult Tool(const std::string& name, const std::vector<std::string>& args,
                                  bool may_fail = false);
  // A fresh volume of `bytes` bytes in `image`, mounted as the current one.
  void Format(const std::string& image, const std::string& volume_name,
              std::size_t bytes = drives::kDiskBytes);
  void Unmount() { Tool("humount", {}); }
  // Puts `bytes` at `mac_path` on the current volume as a data fork.
  void CopyIn(const std::string& mac_path, const std::string& bytes);
  // The same for a file with both forks, a type and a creator, through
  // a MacBinary II file.
  void CopyInForks(const std::string& mac_path, const std::string& type, const std::string& creator,
                   const std::string& data, const std::string& resource);
  // The bytes of `image`.
  std::vector<std::uint8_t> Image(const std::string& image) const;
  std::string Path(const std::string& name) const { return dir_ / name; }

 private:
  testing_support::TempDir dir_;
  int copies_ = 0;
};

// A MacBinary II file: header (name, type, creator, fork lengths, CRC), the
// data fork and the resource fork, each padded to 128 bytes.
std::string MacBinary(const std::string& name, const std::string& type, const std::string& creator,
                      const std::string& data, const std::string& resource);

// A file of the sample volume and what it holds.
struct SampleFile {
  std::string path;  // as our paths read, "Sample Disk:Docs:Both"
  std::string data;
  std::string resource;
};

// The sample volume "Sample Disk": files of 0, 511, 512, 513, 5000 and
// 100000 bytes, nested folders (one of them empty), a file with both forks
// and one with a resource fork only; every 512-byte piece of every fork
// is unique on the disk.
struct SampleVolume {
  std::vector<std::uint8_t> image;
  std::vector<SampleFile> files;
};
SampleVolume MakeSampleVolume(VolumeMaker& maker, std::size_t bytes = drives::kDiskBytes);

// The fragmented volume "Frag": filled with 1 KiB files, every other one
// deleted, then "BigFrag" (40000 bytes) and "Big3" (300000 bytes) copied
// into the holes, so their extents spill into the extents overflow tree;
// the catalog grew into overflow extents of its own. `deleted` holds the
// contents of the deleted files, whose bytes may still lie in free space.
struct FragVolume {
  std::vector<std::uint8_t> image;
  std::vector<SampleFile> files;
  std::vector<std::string> deleted;
};
FragVolume MakeFragVolume(VolumeMaker& maker);

// Where a volume made by hfsutils keeps its trees, read byte by byte from
// its MDB and its catalog's header and root nodes, apart from the module
// under test: for tests that break or name those structures.
struct VolumeLayout {
  std::uint32_t first_block_sector = 0;  // where allocation block 0 starts
  std::uint32_t extents = 0;             // first sector of the extents file
  std::uint32_t catalog = 0;             // first sector of the catalog file
  std::uint32_t catalog_sectors = 0;     // in its first extent
  std::uint32_t next_id = 0;             // the next catalog node ID to be given
  std::uint32_t depth = 0;               // of the catalog tree
  std::uint32_t root = 0;                // the catalog's root node
  // The root's children in key order, when the root is an index node.
  std::vector<std::uint32_t> leaves;

  // The offset in the image and the sector of catalog node `n` (of the
  // catalog's first extent, in 512-byte nodes).
  std::size_t Node(std::uint32_t n) const { return (catalog + n) * std::size_t{512}; }
  std::uint32_t Sector(std::uint32_t n) const { return catalog + n; }
};
VolumeLayout LocateVolume(const std::vector<std::uint8_t>& image);

// The sector that starts with `piece` (at least 16 bytes), found by search;
// -1 when none or more than one does.
long FindSector(const std::vector<std::uint8_t>& image, const std::string& piece);

}  // namespace hfs::test
