#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "drives/geometry.h"
#include "tests/support/expect_files.h"
#include "tests/support/files.h"

// What the fault matrix's rows start from and expect: disks, the
// container as the converter writes it, split sets, awkward paths, links
// and FAT diskettes made with mtools.
namespace fault_matrix {

using testing_support::Expected;
using testing_support::TempDir;

inline constexpr std::size_t kCylinder = drives::kCylinderRecordSize;
inline constexpr std::size_t kSide = drives::kTrackSideSize;
inline constexpr std::size_t kDiskSize = drives::kDiskBytes;

// Two different disks of pattern bytes.
const std::string& Disk();
const std::string& OtherDisk();
// Cylinders [from, to) of `disk`.
std::string Cylinders(int from, int to, const std::string& disk = Disk());

// The container's header and tail as morfex writes them around a disk.
std::string Header();
std::string Tail();
std::string ContainerOf(const std::string& disk);

// A relative path of exactly 300 characters ending in `tail`, in two
// directories of 100 characters each (no path component may exceed 255).
std::string LongPath(const std::string& tail);
std::string LongPathDirs();
void MakeLongPathDirs(const TempDir& dir);

// A set of three parts of 1000, 1000 and 500 bytes, as zelbrin writes it.
const std::string& SetSource();
void MakeSet(const TempDir& dir, const std::string& base = "SET");
void MakeSource(const TempDir& dir, const std::string& name = "IN");
// zelbrin -v1000 split of SetSource into `base`.
Expected SplitOf(const std::string& base);
// trakkel /s read of the whole Disk() into `base`.
Expected ImagerSplitOf(const std::string& base);

void MakeMedium(const TempDir& dir, const std::string& bytes, const std::string& name = "a.img");
void WriteProtect(const TempDir& dir, const std::string& name);
void HardLink(const TempDir& dir, const std::string& target, const std::string& link);
void SymLink(const TempDir& dir, const std::string& target, const std::string& link);
void Fifo(const TempDir& dir, const std::string& name);
// A second device node `name` of the loop device behind `link`.
void AliasNode(const TempDir& dir, const std::string& link, const std::string& name);

// Files put on a FAT diskette image before a run: name -> bytes.
using FatFiles = std::vector<std::pair<std::string, std::string>>;
// A FAT diskette image of 2.88 MB: room for every part of a split disk,
// holding `files` in `directories`.
void MakeFatDiskette(const TempDir& dir, const std::string& name, const FatFiles& files = {},
                     const std::vector<std::string>& directories = {});
// The file `name` read back from the FAT diskette image `image`.
std::string OnFatDiskette(const TempDir& dir, const std::string& image, const std::string& name);
// The root of a FAT diskette image holds exactly `files`, in directory
// order, each read back by its own name with the bytes given.
void ExpectFatDiskette(const TempDir& dir, const std::string& image, const FatFiles& files);

}  // namespace fault_matrix
