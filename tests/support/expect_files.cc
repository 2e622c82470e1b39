/*
 * Records a directory tree as a map from relative names to text and compares two such maps, taken
 * before and after a run, with what the caller expects. Snapshot encodes links, directories and
 * special files as marker strings, so ExpectFiles needs nothing but string comparison. Differences
 * are added as non-fatal failures, so one call can report several.
 */
#include "tests/support/expect_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "tests/support/files.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// A path in UTF-8 with "/" between its names, on Windows too.
std::string Utf8(const fs::path& path) {
  // In C++20 this string holds char8_t and doesn't convert to std::string, so the bytes are copied
  // one by one.
  const std::u8string text = path.generic_u8string();
  return {text.begin(), text.end()};
}

}  // namespace

Files Snapshot(const std::string& root) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::u8path(root))) {
    // Lexically: a link's own name, not its target's.
    const std::string name = Utf8(entry.path().lexically_relative(fs::u8path(root)));
    const std::string path = Utf8(entry.path());
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Links are tested first because is_directory follows them: a link to a directory would
    // otherwise be recorded as a directory.
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name + "/"] = "";
    } else if (S_ISFIFO(info.st_mode)) {
      files[name] = "FIFO";
    } else if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) {
      files[name] = "device " + std::to_string(major(info.st_rdev)) + ":" +
                    std::to_string(minor(info.st_rdev));
    } else {
      files[name] = ReadFile(path);
    }
  }
  return files;
}

std::string Shown(const std::string& name) {
  // A name of 60 characters stays whole; one of 61 becomes 28 + 3 + 28 = 59.
  return name.size() <= 60 ? name : name.substr(0, 28) + "..." + name.substr(name.size() - 28);
}

namespace {

// When one text is the start of the other, the offset is the shorter one's length: "abc" against
// "abcd" differ at byte 3.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return "holds " + std::to_string(got.size()) + " bytes, expected " + std::to_string(want.size()) +
         ", first difference at byte " + std::to_string(at);
}

}  // namespace

void ExpectFiles(const Files& before, const Files& after, const Expected& expected,
                 const std::set<std::string>& gone) {
  // The union of the three maps, so a name found in just one of them is still checked, and checked
  // once.
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) names.insert(name);
  for (const auto& [name, bytes] : after) names.insert(name);
  for (const auto& [name, bytes] : expected) names.insert(name);
  for (const std::string& name : names) {
    const auto now = after.find(name);
    const auto named = expected.find(name);
    const auto was = before.find(name);
    // Tested before `expected`, so a name in both has to be absent.
    if (gone.count(name) == 1) {
      if (now != after.end()) ADD_FAILURE() << Shown(name) << " is still there";
    } else if (named != expected.end()) {
      if (now == after.end()) {
        ADD_FAILURE() << Shown(name) << " is missing";
      } else if (named->second && now->second != *named->second) {
        ADD_FAILURE() << Shown(name) << " " << FirstDifference(now->second, *named->second);
      }
    } else if (was == before.end()) {
      ADD_FAILURE() << Shown(name) << " appeared";
    } else if (now == after.end()) {
      ADD_FAILURE() << Shown(name) << " is gone";
    } else if (now->second != was->second) {
      ADD_FAILURE() << Shown(name) << " changed: it " << FirstDifference(now->second, was->second);
    }
  }
}

}  // namespace testing_support
