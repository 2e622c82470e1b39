#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), or under `parent` when one is
// given, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `name` inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
long long FileSize(const std::string& path);  // -1 when missing

// A 1,474,560-byte raw image whose every 512-byte sector names itself: the
// sector's bytes begin "C<cylinder> H<head> S<sector> " and repeat a value
// that depends on all three, so any misplaced or lost track side shows.
std::string PatternDisk(std::uint8_t seed = 0);
// The 9,216 bytes of one track side of PatternDisk.
std::string PatternTrackSide(int cylinder, int head, std::uint8_t seed = 0);

// `size` pseudo-random bytes, the same for the same seed: any misplaced,
// lost or doubled block of a copy shows.
std::string PatternBytes(std::size_t size, unsigned seed = 1);

// The path of one of the built programs: "trakkel", "morfex", "zelbrin",
// "trakkel-rescue".
std::string ProgramPath(const std::string& name);

}  // namespace testing_support
