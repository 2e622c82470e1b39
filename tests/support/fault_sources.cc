#include "tests/support/fault_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/fault_row.h"

namespace fault_matrix {

namespace fs = std::filesystem;
using testing_support::PatternBytes;
using testing_support::PatternDisk;
using testing_support::ReadFile;
using testing_support::Shown;
using testing_support::WriteFile;

namespace {

// The container's templates, as the converter writes them around a disk.
struct Templates {
  std::string header;
  std::string tail;
};

const Templates& Container() {
  static const Templates templates = [] {
    TempDir dir;
    WriteFile(dir / "raw", std::string(kDiskSize, '\0'));
    RunOptions options;
    options.cwd = dir.path();
    options.no_input = true;
    RunDeadlined("morfex", {"rm", "raw", "bin"}, options);
    const std::string bin = ReadFile(dir / "bin");
    if (bin.size() != 212 + kDiskSize + 428) return Templates{};
    return Templates{bin.substr(0, 212), bin.substr(212 + kDiskSize)};
  }();
  return templates;
}

void MakeEmptyFatDiskette(const TempDir& dir, const std::string& name) {
  const RunResult made = Tool({"mformat", "-C", "-f", "2880", "-i", dir / name, "::"}, dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
}
}  // namespace

const std::string& Disk() {
  static const std::string disk = PatternDisk(0);
  return disk;
}
const std::string& OtherDisk() {
  static const std::string disk = PatternDisk(7);
  return disk;
}

// Cylinders [from, to) of `disk`.
std::string Cylinders(int from, int to, const std::string& disk) {
  return disk.substr(from * kCylinder, (to - from) * kCylinder);
}

std::string Header() { return Container().header; }
std::string Tail() { return Container().tail; }
std::string ContainerOf(const std::string& disk) { return Header() + disk + Tail(); }

// A relative path of exactly 300 characters ending in `tail`, in two
// directories of 100 characters each (no path component may exceed 255).
std::string LongPath(const std::string& tail) {
  const std::string dirs = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
  return dirs + std::string(300 - dirs.size() - tail.size(), 'n') + tail;
}
std::string LongPathDirs() { return std::string(100, 'd') + "/" + std::string(100, 'e'); }
void MakeLongPathDirs(const TempDir& dir) { fs::create_directories(dir / LongPathDirs()); }

// A set of three parts of 1000, 1000 and 500 bytes, as zelbrin writes it.
const std::string& SetSource() {
  static const std::string bytes = PatternBytes(2500, 3);
  return bytes;
}
void MakeSet(const TempDir& dir, const std::string& base) {
  WriteFile(dir / (base + ".CHK"), "NUMBEROFDISKS = 3 ");
  WriteFile(dir / (base + ".ZLB"), SetSource().substr(0, 1000));
  WriteFile(dir / (base + ".Z01"), SetSource().substr(1000, 1000));
  WriteFile(dir / (base + ".Z02"), SetSource().substr(2000));
}
void MakeSource(const TempDir& dir, const std::string& name) { WriteFile(dir / name, SetSource()); }
// zelbrin -v1000 split of SetSource into `base`.
Expected SplitOf(const std::string& base) {
  return {{base + ".CHK", "NUMBEROFDISKS = 3 "},
          {base + ".ZLB", SetSource().substr(0, 1000)},
          {base + ".Z01", SetSource().substr(1000, 1000)},
          {base + ".Z02", SetSource().substr(2000)}};
}
// trakkel /s read of the whole Disk() into `base`.
Expected ImagerSplitOf(const std::string& base) {
  return {{base + ".CHK", "Number_of_disks = 3\n"},
          {base + ".ZLB", Cylinders(0, 39)},
          {base + ".Z01", Cylinders(39, 78)},
          {base + ".Z02", Cylinders(78, 80)}};
}

void MakeMedium(const TempDir& dir, const std::string& bytes, const std::string& name) {
  WriteFile(dir / name, bytes);
}
void WriteProtect(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0);
}
void HardLink(const TempDir& dir, const std::string& target, const std::string& link) {
  fs::create_hard_link(dir / target, dir / link);
}
void SymLink(const TempDir& dir, const std::string& target, const std::string& link) {
  fs::create_symlink(target, dir / link);
}
void Fifo(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0);
}

// A second device node `name` of the loop device behind `link`.
void AliasNode(const TempDir& dir, const std::string& link, const std::string& name) {
  struct stat device;
  ASSERT_EQ(::stat((dir / link).c_str(), &device), 0);
  ASSERT_EQ(::mknod((dir / name).c_str(), S_IFBLK | 0600, device.st_rdev), 0);
}

// mtools takes the name of a file it reads as a pattern: "[" and "]" are
// escaped so that only the file of that name matches.
std::string OnFatDiskette(const TempDir& dir, const std::string& image, const std::string& name) {
  std::string pattern = "::/";
  for (const char c : name) {
    if (c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  const RunResult copy = Tool({"mcopy", "-i", dir / image, pattern, "-"}, dir.path());
  EXPECT_EQ(copy.exit_code, 0) << copy.err;
  return copy.out;
}

void MakeFatDiskette(const TempDir& dir, const std::string& name, const FatFiles& files,
                     const std::vector<std::string>& directories) {
  MakeEmptyFatDiskette(dir, name);
  for (const std::string& directory : directories) {
    ASSERT_EQ(Tool({"mmd", "-i", dir / name, "::/" + directory}, dir.path()).exit_code, 0);
  }
  for (const auto& [file, bytes] : files) {
    WriteFile(dir / "put.tmp", bytes);
    const RunResult put =
        Tool({"mcopy", "-i", dir / name, dir / "put.tmp", "::/" + file}, dir.path());
    ASSERT_EQ(put.exit_code, 0) << put.err;
  }
  fs::remove(dir / "put.tmp");
}

// The root of a FAT diskette image holds exactly `files`, in directory
// order, each read back by its own name with the bytes given.
void ExpectFatDiskette(const TempDir& dir, const std::string& image, const FatFiles& files) {
  std::string listing;
  for (const auto& [name, bytes] : files) listing += "::/" + name + "\n";
  EXPECT_EQ(Tool({"mdir", "-b", "-i", dir / image, "::/"}, dir.path()).out, listing);
  for (const auto& [name, bytes] : files) {
    EXPECT_TRUE(OnFatDiskette(dir, image, name) == bytes) << Shown(name) << " on the diskette";
  }
}

}  // namespace fault_matrix
