#include "files/extraction_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/folder_join.h"
#include "files/names.h"

namespace files {
namespace {

using Kind = volumes::FileEntry::Kind;

bool AllZero(const std::array<std::uint8_t, 16>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The name as a case-folding disk compares it: ASCII letters and the
// Latin-1 capitals (all Mac Roman has but a few) in lower case.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    char& c = folded[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // U+00C0-U+00DE but U+00D7: C3 80-9E in UTF-8; lower case is +0x20.
    const auto next = i + 1 < folded.size() ? static_cast<unsigned char>(folded[i + 1]) : 0;
    if (static_cast<unsigned char>(c) == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
      folded[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

std::string WithSuffix(const std::string& base, int n) {
  return n == 1 ? base : base + "-" + std::to_string(n);
}

struct Names {
  std::string main;
  std::string companion;
};

Names NamesFor(const std::string& base, const volumes::FileEntry& entry, ForkForm form) {
  if (entry.kind == Kind::kFolder) {
    return {base, HasCompanion(entry, form) ? "._" + base : ""};
  }
  switch (form) {
    case ForkForm::kAppleDouble:
      return {base, HasCompanion(entry, form) ? "._" + base : ""};
    case ForkForm::kMacBinary:
      return {base + ".bin", ""};
    case ForkForm::kAppleSingle:
      return {base + ".as", ""};
    case ForkForm::kData:
      return {base, HasCompanion(entry, form) ? base + ".rsrc" : ""};
  }
  return {base, ""};
}

class Planner {
 public:
  Planner(const volumes::FileTree& tree, ForkForm form) : tree_(tree), form_(form) {}

  std::vector<PlannedEntry> Plan() {
    // The root's own entry, and the folder for what lost its parents.
    std::vector<std::size_t> folders, files;
    for (std::size_t i = 0; i < tree_.entries.size(); ++i) {
      (tree_.entries[i].kind == Kind::kFolder ? folders : files).push_back(i);
    }
    std::stable_sort(folders.begin(), folders.end(), [&](std::size_t a, std::size_t b) {
      return tree_.entries[a].path.size() < tree_.entries[b].path.size();
    });
    for (const std::size_t i : folders) PlanEntry(i);
    for (const std::size_t i : files) PlanEntry(i);
    return std::move(planned_);
  }

 private:
  using Key = std::pair<bool, std::vector<std::string>>;  // complete, Mac path

  // Takes a free name in `folder` for `entry`, with the companion too.
  Names Take(const std::vector<std::string>& folder, const std::string& base,
             const volumes::FileEntry& entry) {
    std::set<std::string>& used = used_[folder];
    for (int n = 1;; ++n) {
      const Names names = NamesFor(WithSuffix(base, n), entry, form_);
      if (used.contains(Folded(names.main))) continue;
      if (!names.companion.empty() && used.contains(Folded(names.companion))) continue;
      used.insert(Folded(names.main));
      if (!names.companion.empty()) used.insert(Folded(names.companion));
      return names;
    }
  }

  // The host folder of the Mac folder `path`, planned if it is not yet.
  std::vector<std::string> HostFolder(bool complete, const std::vector<std::string>& path) {
    if (complete && path.size() <= 1) return {};
    if (!complete && path.empty()) {
      if (!unknown_planned_) {
        unknown_planned_ = true;
        volumes::FileEntry folder;
        folder.kind = Kind::kFolder;
        unknown_name_ = Take({}, kUnknownFolder, folder).main;
      }
      return {unknown_name_};
    }
    const Key key{complete, path};
    if (const auto found = hosts_.find(key); found != hosts_.end()) return found->second;
    // A folder the tree holds no entry for (a loop cut its path): a plain one.
    std::vector<std::string> parent = HostFolder(complete, {path.begin(), path.end() - 1});
    volumes::FileEntry folder;
    folder.kind = Kind::kFolder;
    parent.push_back(Take(parent, HostName(path.back()), folder).main);
    hosts_[key] = parent;
    return parent;
  }

  void PlanEntry(std::size_t i) {
    const volumes::FileEntry& entry = tree_.entries[i];
    PlannedEntry planned;
    planned.entry = i;
    if (entry.kind == Kind::kFolder && entry.path_complete && entry.path.size() <= 1) {
      planned_.push_back(planned);  // the root: DIR/VOLUME itself
      return;
    }
    if (entry.path.empty()) return;
    const std::vector<std::string> parent(entry.path.begin(), entry.path.end() - 1);
    planned.folder = HostFolder(entry.path_complete, parent);
    if (entry.kind == Kind::kFolder && hosts_.contains({entry.path_complete, entry.path})) {
      return;  // two records of one folder: the first one counts
    }
    const Names names = Take(planned.folder, HostName(entry.path.back()), entry);
    planned.name = names.main;
    planned.companion = names.companion;
    if (entry.kind == Kind::kFolder) {
      std::vector<std::string> host = planned.folder;
      host.push_back(planned.name);
      hosts_[{entry.path_complete, entry.path}] = host;
    }
    planned_.push_back(std::move(planned));
  }

  const volumes::FileTree& tree_;
  ForkForm form_;
  std::vector<PlannedEntry> planned_;
  std::map<Key, std::vector<std::string>> hosts_;
  std::map<std::vector<std::string>, std::set<std::string>> used_;
  bool unknown_planned_ = false;
  std::string unknown_name_;
};

}  // namespace

bool HasCompanion(const volumes::FileEntry& entry, ForkForm form) {
  const bool info = !AllZero(entry.finder_info) || !AllZero(entry.extended_finder_info);
  if (entry.kind == Kind::kFolder) return form == ForkForm::kAppleDouble && info;
  if (form == ForkForm::kAppleDouble) return info || entry.resource.length > 0;
  if (form == ForkForm::kData) return entry.resource.length > 0;
  return false;
}

std::vector<PlannedEntry> PlanExtraction(const volumes::FileTree& tree, ForkForm form) {
  return Planner(tree, form).Plan();
}

std::string RelativePath(const PlannedEntry& planned) {
  // Host names hold no separator: each step takes the system's own.
  std::string path;
  for (const std::string& name : planned.folder) path = common::JoinFolder(path, name);
  return planned.name.empty() ? path : common::JoinFolder(path, planned.name);
}

}  // namespace files
