#pragma once
#include <string>

namespace common {

// The path of NAME in FOLDER, a folder the user named, as the system
// writes it; the same text opens the file and names it in messages. ""
// is the current folder (NAME alone). No separator is added after one
// that is there already, nor, on Windows, after a bare drive ("C:" is the
// current folder of drive C:, "C:\" its root: a different place).
std::string JoinFolder(const std::string& folder, const std::string& name);

// The separator JoinFolder puts between a folder and a name: '/', or
// '\\' on Windows.
char FolderSeparator();

}  // namespace common
