/*
 * Supplies both sides of an end-to-end comparison: the progress text, disk slices and member names
 * a run should produce, and the helpers that start trakkel or an installed tool and collect what
 * it did. TrakkelOptions prepares the environment that RunTrakkel takes. RunTool finds its program
 * through FindTool and reports failures to the running test itself, so it must be called from
 * within one.
 */
#include "tests/support/trakkel_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "images/container.h"
#include "tests/support/files.h"

namespace testing_support {

std::string ReadProgress(int first, int end) {
  std::string lines;
  char line[80];
  for (int cylinder = first; cylinder < end; ++cylinder) {
    // The blanks bring the reading text to the length of the writing text (26 characters for
    // cylinder 5), so that it covers what the cylinder before left on the same line.
    std::snprintf(line, sizeof line, "Reading track %d...        \rWriting track %d to file...\r",
                  cylinder, cylinder);
    lines += line;
  }
  return lines;
}

std::string WriteProgress(int first, int end) {
  std::string lines;
  char line[80];
  for (int cylinder = first; cylinder < end; ++cylinder) {
    std::snprintf(line, sizeof line,
                  "Reading track %d from file...\rWriting track %d             \r", cylinder,
                  cylinder);
    lines += line;
  }
  return lines;
}

std::string WithoutRescueTime(const std::string& out) {
  static const std::string kTime = "\nTime: ";
  std::string masked = out;
  // The search resumes right behind the label, where the "T" now stands, so a replaced line isn't
  // found again: "\nTime: 1:23\n" becomes "\nTime: T\n". A last line without its newline is left
  // as it is.
  for (std::size_t at = masked.find(kTime); at != std::string::npos;
       at = masked.find(kTime, at + kTime.size())) {
    const std::size_t end = masked.find('\n', at + kTime.size());
    if (end == std::string::npos) break;
    masked.replace(at + kTime.size(), end - at - kTime.size(), "T");
  }
  return masked;
}

std::string RequestFailure(const std::string& text) { return text + ", exiting\n\n"; }

std::string ReadFails(int cylinder, const std::string& text) {
  // Only the first half of a ReadProgress line, since the run ends before the writing text
  // appears. The two spellings must stay the same.
  return "Reading track " + std::to_string(cylinder) + "...        \r" + RequestFailure(text);
}

std::string WriteFails(int cylinder, const std::string& text) {
  return WriteProgress(cylinder, cylinder + 1) + RequestFailure(text);
}

std::string Cylinders(const std::string& disk, int first, int count) {
  // Cylinders(disk, 2, 1) takes the 18432 bytes from offset 36864 on. A `disk` that ends early
  // gives a shorter result, and one that ends before the start makes substr throw.
  return disk.substr(static_cast<std::size_t>(first * kCylinderBytes),
                     static_cast<std::size_t>(count * kCylinderBytes));
}

std::string ContainerHeader() { return std::string(images::Header.begin(), images::Header.end()); }

std::string ContainerTail() { return std::string(images::Tail.begin(), images::Tail.end()); }

std::string ContainerOf(const std::string& disk) {
  return ContainerHeader() + disk + ContainerTail();
}

std::string MemberFile(const std::string& base, int index) {
  if (index < 0) return base + ".CHK";
  if (index == 0) return base + ".ZLB";
  char extension[16];
  // The extension stays three characters long up to index 999: 1 gives ".Z01", 12 gives ".Z12" and
  // 100 gives ".100", without the Z.
  std::snprintf(extension, sizeof extension,
                index < 10    ? ".Z0%d"
                : index < 100 ? ".Z%d"
                              : ".%d",
                index);
  return base + extension;
}

RunOptions TrakkelOptions(const std::string& cwd, const std::string& drive_a,
                          const std::string& drive_b, const std::string& input) {
  RunOptions options;
  options.cwd = cwd;
  options.input = input;
  auto bind = [&options](const char* variable, const std::string& path) {
    if (path.empty()) {
      options.env[variable] = std::nullopt;
    } else {
      options.env[variable] = path;
    }
  };
  bind("TRAKKEL_DRIVE_A", drive_a);
  bind("TRAKKEL_DRIVE_B", drive_b);
  // COMSPEC is removed as well, so that a value in the tester's own environment can't change the
  // run; a test that needs one sets it in the returned options.
  options.env["COMSPEC"] = std::nullopt;
  return options;
}

RunResult RunTrakkel(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(ProgramPath("trakkel"), args, options);
}

std::string Transcript(const RunResult& result) {
  return "exit " + std::to_string(result.exit_code) + "\nstdout:\n" + result.out + "\nstderr:\n" +
         result.err;
}

std::set<std::string> FilesIn(const std::string& dir) {
  // A sorted set, because the directory is listed in no particular order.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH stands for the current directory. The first match wins, as in a
    // shell.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

namespace {

// A HOME of this test process's own for the tools it runs: hfsutils keeps
// its current volume in ~/.hcwd, and tests running side by side that share
// one file there have crashed hformat ("double free or corruption").
class ToolHome {
 public:
  ToolHome()
      : path_(std::filesystem::temp_directory_path() /
              ("trakkel-tool-home-" + std::to_string(::getpid()))) {
    std::error_code ignored;
    // A process that had the same id before may have left its folder behind, and with it an old
    // current volume.
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_, ignored);
  }
  ~ToolHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

RunResult RunTool(const std::string& name, const std::vector<std::string>& args,
                  const RunOptions& options, const std::string& packages) {
  const std::string tool = FindTool(name);
  EXPECT_FALSE(tool.empty()) << name << " is not installed (" << packages << " are needed)";
  // EXPECT_FALSE records the failure but doesn't leave the function, so the return has to.
  if (tool.empty()) return {};
  // Made when the first tool runs and removed at the process's exit. The runs in between share it,
  // so a volume one tool makes current is still current for the next.
  static const ToolHome home;
  RunOptions own = options;
  // A HOME the caller has put in the options stays, even one marked for removal.
  if (!own.env.contains("HOME")) own.env["HOME"] = home.path();
  RunResult result = RunProgram(tool, args, own);
  EXPECT_EQ(result.exit_code, 0) << name << "\n" << Transcript(result);
  return result;
}

void PlaceLinked(const std::string& path, const std::string& bytes, const std::string& link,
                 const std::string& target) {
  if (link == "itself") {
    WriteFile(path, bytes);
    return;
  }
  // The bytes come first because a hard link needs an existing target. `path` must not exist yet,
  // or making the link throws. A relative `target` of a symlink is looked up from the folder of
  // `path`.
  WriteFile(target, bytes);
  if (link == "symlink") {
    std::filesystem::create_symlink(target, path);
  } else {
    std::filesystem::create_hard_link(target, path);
  }
}

}  // namespace testing_support
