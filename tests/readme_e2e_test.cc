// README.md never lies: every ```sh block in it runs, in the order of the
// file, with the built programs first on PATH, and what the README says the
// commands make is checked afterwards.
//
// The rules by which the blocks run here and not on a reader's machine:
// - All blocks run one after the other in one scratch directory, which is
//   also HOME (hfsutils keeps its current volume in ~/.hcwd), with standard
//   input from /dev/null, so every wait for Return goes on at once. Each
//   block runs as `sh -e -c BLOCK`: a failing command fails the test.
// - Hardware is rebound to virtual diskettes. Every device path
//   /dev/fdN or /dev/sdX in a block becomes the image file fdN.img or
//   sdX.img in the scratch directory, and TRAKKEL_DRIVE_A / TRAKKEL_DRIVE_B
//   point at fd0.img / fd1.img, the unset defaults /dev/fd0 and /dev/fd1.
//   Each of these images, and old-disk.img (the reader's own disk image the
//   README names), is the same Mac HD diskette: an HFS volume made with
//   hfsutils holding a file "Read Me".
// - `build` in the scratch directory is the build this test belongs to, so
//   `cmake --install build ...` installs what was just built (into the
//   scratch HOME).
// - Lines left out, each run elsewhere:
//     scripts/install-deps.sh ...,       installing packages changes the
//                                        machine; CI (.ci/run) runs it;
//     scripts/demo.sh, scripts/test.sh   run by CI (.ci/run) and by the lead;
//     cmake -S ... / cmake --build ...   the build itself, as CI's
//                                        scripts/test.sh runs it (it built
//                                        this test);
//     cd build && cpack ...              the Debian package: package_test.sh
//                                        makes it and checks its contents;
//     sudo ...                           changes the machine (installing into
//                                        /usr, group membership): what gets
//                                        installed is checked by
//                                        package_test.sh, the group commands
//                                        are not run by any test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::FileExists;
using testing_support::FileSize;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::Transcript;

namespace fs = std::filesystem;

constexpr long long kRawSize = 1474560;
constexpr long long kContainerSize = 1475200;
constexpr long long kTrack = 18432;
constexpr long long kHeaderSize = 212;

struct Block {
  std::string heading;  // the section it stands in
  int line = 0;         // the line of its opening fence
  std::string text;
};

fs::path SourceDir() { return fs::path(__FILE__).parent_path().parent_path(); }

// The ```sh blocks of the README, in order.
std::vector<Block> ShellBlocks(const std::string& readme) {
  std::vector<Block> blocks;
  std::istringstream lines(readme);
  std::string line, heading;
  bool inside = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (inside) {
      if (line.rfind("```", 0) == 0) {
        inside = false;
      } else {
        blocks.back().text += line + "\n";
      }
    } else if (line.rfind("#", 0) == 0) {
      heading = line;
    } else if (line == "```sh") {
      inside = true;
      blocks.push_back({heading, number, ""});
    }
  }
  return blocks;
}

// Lines that this test does not run (see the rules above).
bool LeftOut(std::string_view line) {
  static constexpr std::string_view kLeftOut[] = {
      "scripts/install-deps.sh", "scripts/demo.sh",    "scripts/test.sh",   "cmake -S",
      "cmake --build",           "(cd build && cpack", "cd build && cpack", "sudo ",
  };
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  for (std::string_view start : kLeftOut) {
    if (line.substr(0, start.size()) == start) return true;
  }
  return false;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLower(c) || IsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_'; }

// The length of the device name at `at` in `text` ("fd0", "sdb"), 0 when
// none stands there: fd and digits, or sd and lower-case letters, ending at
// a character that can't be part of a name.
std::size_t DeviceNameAt(const std::string& text, std::size_t at) {
  const std::string_view prefix = std::string_view(text).substr(at, 2);
  bool (*tail)(char) = prefix == "fd" ? IsDigit : prefix == "sd" ? IsLower : nullptr;
  if (tail == nullptr) return 0;
  std::size_t end = at + 2;
  while (end < text.size() && tail(text[end])) ++end;
  if (end == at + 2 || (end < text.size() && IsWordChar(text[end]))) return 0;
  return end - at;
}

// Calls `found(start, name)` for every device path /dev/NAME in `text`.
template <typename Found>
void ForEachDevice(const std::string& text, Found found) {
  static constexpr std::string_view kDev = "/dev/";
  for (std::size_t at = text.find(kDev); at != std::string::npos; at = text.find(kDev, at + 1)) {
    const std::size_t length = DeviceNameAt(text, at + kDev.size());
    if (length > 0) found(at, text.substr(at + kDev.size(), length));
  }
}

// The line with every device path /dev/NAME turned into DIR/NAME.img.
std::string Rebind(const std::string& line, const std::string& dir) {
  std::string rebound;
  std::size_t copied = 0;
  ForEachDevice(line, [&](std::size_t at, const std::string& name) {
    rebound += line.substr(copied, at - copied) + dir + "/" + name + ".img";
    copied = at + 5 + name.size();
  });
  return rebound + line.substr(copied);
}

// The block as it runs here: left-out lines become comments, devices images.
std::string Rebound(const std::string& text, const std::string& dir) {
  std::istringstream lines(text);
  std::string line, script;
  while (std::getline(lines, line)) {
    if (LeftOut(line)) line = "# left out: " + line;
    script += Rebind(line, dir) + "\n";
  }
  return script;
}

// Every device name the blocks use (fd0, sdb, ...), and the defaults.
std::set<std::string> DevicesNamed(const std::vector<Block>& blocks) {
  std::set<std::string> devices = {"fd0", "fd1"};
  for (const Block& block : blocks) {
    ForEachDevice(block.text, [&](std::size_t, const std::string& name) { devices.insert(name); });
  }
  return devices;
}

class ReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    readme_ = ReadFile((SourceDir() / "README.md").string());
    ASSERT_FALSE(readme_.empty()) << "no README.md in " << SourceDir();
    blocks_ = ShellBlocks(readme_);
    const fs::path bin = fs::path(ProgramPath("trakkel")).parent_path();
    fs::create_directory_symlink(bin.parent_path(), dir_ / "build");
    options_.no_input = true;
    options_.cwd = dir_.path();
    const char* path = std::getenv("PATH");
    options_.env["PATH"] = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
    options_.env["HOME"] = dir_.path();
    options_.env["TRAKKEL_DRIVE_A"] = dir_ / "fd0.img";
    options_.env["TRAKKEL_DRIVE_B"] = dir_ / "fd1.img";
    options_.env["COMSPEC"] = std::nullopt;
    options_.env["MTOOLSRC"] = std::nullopt;
    MakeDiskettes();
  }

  // The Mac HD diskette every device and old-disk.img hold.
  void MakeDiskettes() {
    std::string script =
        "truncate -s 1474560 mac.img\n"
        "hformat -l 'Old disk' mac.img\n"
        "hmount mac.img\n"
        "printf 'What is on this disk.\\r' > readme.txt\n"
        "hcopy -t readme.txt ':Read Me'\n"
        "humount\n"
        "rm readme.txt .hcwd\n"
        "cp mac.img old-disk.img\n";
    for (const std::string& device : DevicesNamed(blocks_)) {
      script += "cp mac.img " + device + ".img\n";
    }
    const RunResult made = RunProgram("/bin/sh", {"-e", "-c", script}, options_);
    ASSERT_EQ(made.exit_code, 0) << "making the diskettes (needs hfsutils):\n" << Transcript(made);
    disk_ = ReadFile(dir_ / "mac.img");
  }

  std::string File(const std::string& name) const { return ReadFile(dir_ / name); }

  TempDir dir_;
  RunOptions options_;
  std::string readme_;
  std::vector<Block> blocks_;
  std::string disk_;
};

TEST_F(ReadmeTest, EveryShellBlockRunsAndMakesWhatItSays) {
  ASSERT_GE(blocks_.size(), 10u) << "the README's ```sh blocks were not found";
  std::string output;
  for (const Block& block : blocks_) {
    const std::string script = Rebound(block.text, dir_.path());
    const RunResult result = RunProgram("/bin/sh", {"-e", "-c", script}, options_);
    ASSERT_EQ(result.exit_code, 0)
        << "README.md line " << block.line << " (" << block.heading << "):\n"
        << script << "\n"
        << Transcript(result);
    output += result.out + result.err;
  }

  // Reading the USB drive: the raw image and the container of that disk.
  EXPECT_EQ(File("mydisk.RAW"), disk_);
  ASSERT_EQ(FileSize(dir_ / "mydisk.BIN"), kContainerSize);
  EXPECT_EQ(File("mydisk.BIN").substr(kHeaderSize, kRawSize), disk_);

  // Parts for 720K diskettes, and joined again.
  EXPECT_EQ(File("OLD.CHK"), "Number_of_disks = 3\n");
  EXPECT_EQ(FileSize(dir_ / "OLD.ZLB"), 39 * kTrack);
  EXPECT_EQ(FileSize(dir_ / "OLD.Z01"), 39 * kTrack);
  EXPECT_EQ(FileSize(dir_ / "OLD.Z02"), 2 * kTrack);
  EXPECT_FALSE(FileExists(dir_ / "OLD.Z03"));
  EXPECT_EQ(File("OLD.RAW"), File("old-disk.img"));

  // Written back onto the internal drive.
  EXPECT_EQ(File("fd0.img"), disk_);

  // Installed for oneself alone.
  for (const char* file : {".local/bin/trakkel", ".local/bin/morfex", ".local/bin/zelbrin",
                           ".local/bin/trakkel-rescue", ".local/share/man/man1/trakkel.1",
                           ".local/share/man/man1/morfex.1", ".local/share/man/man1/zelbrin.1",
                           ".local/share/man/man1/trakkel-rescue.1"}) {
    EXPECT_TRUE(FileExists(dir_ / file)) << file;
  }

  // The write-protected virtual diskette: refused, and left as it was.
  EXPECT_NE(output.find("Write protect error, exiting\n"), std::string::npos) << output;
  EXPECT_NE(output.find("trakkel: exit status 1\n"), std::string::npos) << output;
  EXPECT_EQ(File("locked.img"), disk_);

  // Mode W onto a file larger than a diskette: refused, and left as it was.
  EXPECT_NE(output.find("\nThe disk in drive A: (precious.dat) holds 3000000 bytes, more than a "
                        "1.44 MB diskette: nothing written\n"),
            std::string::npos)
      << output;
  std::string precious;
  while (precious.size() < 3000000) precious += "precious\n";
  EXPECT_TRUE(File("precious.dat") == precious.substr(0, 3000000));

  // A damaged disk (here a good one) rescued, and a second run that finds
  // nothing left to read.
  EXPECT_EQ(File("mydisk.img"), disk_);
  EXPECT_NE(File("mydisk.img.map").find("\n0x00000000  0x00168000  +\n"), std::string::npos);
  EXPECT_NE(output.find("mydisk.img is complete: its map mydisk.img.map lists every byte as "
                        "read.\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("rescued:    1474 kB"), std::string::npos) << output;
  // And its files beside it.
  EXPECT_NE(output.find("Extracted 1 file (22 bytes) of 'Old disk' into mydisk: 1 intact, 0 "
                        "damaged\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(File("mydisk/Read Me"), "What is on this disk.\r");
  EXPECT_TRUE(FileExists(dir_ / "mydisk.manifest.csv"));
  // Named after its volume, with its DiskCopy image beside it.
  EXPECT_EQ(File("Old disk.img"), disk_);
  ASSERT_EQ(FileSize(dir_ / "Old disk.dc42"), kRawSize + 84);
  EXPECT_EQ(File("Old disk.dc42").substr(84), disk_);

  // For emulators: the raw image, what is on it, and the container both ways.
  EXPECT_EQ(File("games.dsk"), disk_);
  EXPECT_NE(output.find("Read Me"), std::string::npos) << output;
  EXPECT_EQ(File("GAMES.BIN"), File("mydisk.BIN"));
  EXPECT_EQ(File("games2.dsk"), disk_);
}

// The rules themselves: what is left out and how devices are rebound.
TEST(ReadmeRulesTest, LeavesOutOnlyTheBuildInstallAndScriptLines) {
  for (const char* line : {"scripts/demo.sh     # builds", "scripts/test.sh",
                           "scripts/install-deps.sh test && scripts/test.sh",
                           "cmake -S . -B build -G Ninja && cmake --build build",
                           "cmake --build build", "(cd build && cpack -G DEB)   # x.deb",
                           "sudo adduser \"$USER\" floppy", "  sudo cmake --install build"}) {
    EXPECT_TRUE(LeftOut(line)) << line;
  }
  for (const char* line : {"cmake --install build --prefix ~/.local", "trakkel R A: mydisk",
                           "ls -l /dev/fd0", "lsblk -o NAME,SIZE", "# sudo is not needed"}) {
    EXPECT_FALSE(LeftOut(line)) << line;
  }
  EXPECT_EQ(Rebound("TRAKKEL_DRIVE_A=/dev/sdb trakkel R A: x   # not /dev/fd0\n", "/t"),
            "TRAKKEL_DRIVE_A=/t/sdb.img trakkel R A: x   # not /t/fd0.img\n");
  EXPECT_EQ(Rebound("ls /dev/sdb1 /dev/fd /dev/sdb, /dev/fd12\n", "/t"),
            "ls /dev/sdb1 /dev/fd /t/sdb.img, /t/fd12.img\n");
  EXPECT_EQ(Rebound("sudo adduser \"$USER\" floppy\n", "/t"),
            "# left out: sudo adduser \"$USER\" floppy\n");
}

}  // namespace
