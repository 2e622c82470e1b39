#pragma once
#include <string>
#include <vector>

#include "files/settings.h"
#include "volumes/file_tree.h"

// Where each entry of a volume goes below DIR/VOLUME, decided before
// anything is written: every name through HostName, the companion file a
// form needs (._NAME, NAME.rsrc) beside it, and "-2", "-3" ... for a name
// that another one in the same folder already took, compared without
// regard to case so that a case-folding disk takes the same names.
// Entries whose folder the catalog no longer names go below a folder
// "(unknown folder)" at the top.
namespace files {

struct PlannedEntry {
  std::size_t entry = 0;            // index into FileTree::entries
  std::vector<std::string> folder;  // host names from DIR/VOLUME down to the folder holding it
  std::string name;                 // the file or folder written ("" for the root)
  std::string companion;            // the second file beside it; empty when none
};

inline constexpr const char* kUnknownFolder = "(unknown folder)";

// Folders first (each before what it holds), then files, in tree order.
// The root folder is the entry with an empty name.
std::vector<PlannedEntry> PlanExtraction(const volumes::FileTree& tree, ForkForm form);

// "folder/sub/name" from DIR/VOLUME, with the system's separator
// ("folder\sub\name" on Windows): the path shown and kept for the user.
std::string RelativePath(const PlannedEntry& planned);

// The names written for an entry: its main file and companion.
bool HasCompanion(const volumes::FileEntry& entry, ForkForm form);

}  // namespace files
