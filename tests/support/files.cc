/*
 * Gives tests scratch directories, whole-file reads and writes, and test data that can be made
 * again. A TempDir owns its directory until it is destroyed, so paths built from it are good only
 * while the object lives. ReadFile and WriteFile throw when they fail, while the existence and
 * size queries tell of a failure in their return value. The pattern functions compute their bytes
 * from their arguments alone, so a test can rebuild the expected data instead of keeping it.
 */
#include "tests/support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

std::string DefaultTempParent() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; taken as it is, it would put the directory directly under the
  // root.
  return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : TempDir(DefaultTempParent()) {}

TempDir::TempDir(const std::string& parent) {
  std::string pattern = parent + "/trakkel-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy, from which
  // the final name is then read.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only; give write permission back so all can go.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("can't read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("can't write " + path);
}

bool FileExists(const std::string& path) {
  // lstat doesn't follow a symbolic link, so a dangling link exists here, while FileSize follows
  // it and gives -1.
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

long long FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

std::string PatternTrackSide(int cylinder, int head, std::uint8_t seed) {
  std::string side;
  side.reserve(9216);
  for (int sector = 1; sector <= 18; ++sector) {
    std::string block = "C" + std::to_string(cylinder) + " H" + std::to_string(head) + " S" +
                        std::to_string(sector) + " ";
    // Only the low eight bits are kept: cylinder 10, head 1, sector 2 and seed 0 add up to 485,
    // stored as byte 229.
    const char fill = static_cast<char>(cylinder * 37 + head * 101 + sector * 7 + seed);
    block.resize(512, fill);
    side += block;
  }
  return side;
}

std::string PatternDisk(std::uint8_t seed) {
  std::string disk;
  disk.reserve(1474560);
  for (int cylinder = 0; cylinder < 80; ++cylinder) {
    // Both heads of a cylinder come before the next cylinder, so a side starts at (cylinder * 2 +
    // head) * 9216: cylinder 1, head 0 at 18432.
    for (int head = 0; head < 2; ++head) disk += PatternTrackSide(cylinder, head, seed);
  }
  return disk;
}

std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 12345u;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the byte is taken from
    // higher up.
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

std::string ProgramPath(const std::string& name) {
  return std::string(TRAKKEL_PROGRAM_DIR) + "/" + name + TRAKKEL_PROGRAM_SUFFIX;
}

}  // namespace testing_support
