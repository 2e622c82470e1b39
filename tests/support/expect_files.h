#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

// What a run left in a directory, checked against what it should have left:
// the files a test names hold exactly the bytes given, every other file is
// as it was before the run, and no other file appeared.
namespace testing_support {

// Relative path -> content; a symbolic link as "-> target", a directory as
// its name with a trailing "/" and no content, a FIFO as "FIFO" and a
// device node as "device MAJOR:MINOR" (neither is read: a FIFO would wait).
using Files = std::map<std::string, std::string>;

// Everything under `root`, recursively.
Files Snapshot(const std::string& root);

// What a test expects of the files it names: exact bytes, or nullopt for a
// file that must exist and that the test's own check looks at. A directory
// is named with its trailing "/" and "" as content.
using Expected = std::map<std::string, std::optional<std::string>>;

// `name` as the messages show it: a long one is cut for reading (never in
// a comparison).
std::string Shown(const std::string& name);

// Adds a test failure for every file that differs from `expected`, or,
// when not named there, from `before`, and for every name in `gone` that
// is still there. Long names and contents are cut for reading in the
// messages, never in the comparison.
void ExpectFiles(const Files& before, const Files& after, const Expected& expected,
                 const std::set<std::string>& gone = {});

}  // namespace testing_support
