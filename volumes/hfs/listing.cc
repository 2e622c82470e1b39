/*
 * Writes the catalog as text, one section per folder. Listing groups the entries by parent ID,
 * walks down from the root, then starts again at each parent ID not yet listed, so entries cut off
 * from the root still appear. Both passes share one set of listed folders, which prevents repeated
 * sections and ends loops.
 */
#include "volumes/hfs/listing.h"

#include <cstdio>
#include <map>
#include <set>

#include "volumes/hfs/mac_roman.h"

namespace hfs {
namespace {

std::string Code(const std::array<std::uint8_t, 4>& code) {
  std::string bytes;
  for (const std::uint8_t byte : code)
    bytes += static_cast<char>(byte < 0x20 || byte == 0x7F ? '.' : byte);
  return MacRomanToUtf8(bytes);
}

std::string EntryLine(const CatalogEntry& entry) {
  char columns[64];
  if (entry.kind == CatalogEntry::Kind::kFolder) {
    // 3 characters and a field of 35 make 38, so the name starts in column 39.
    std::snprintf(
        columns, sizeof columns, "d  %-35s",
        (std::to_string(entry.valence) + (entry.valence == 1 ? " item" : " items")).c_str());
    return columns + DisplayName(entry.name);
  }
  // These 26 characters follow the 12 of kind, type and creator, again 38 before the name.
  std::snprintf(columns, sizeof columns, "  %10u  %10u  ", entry.data.logical_length,
                entry.resource.logical_length);
  return "f  " + Code(entry.type) + "/" + Code(entry.creator) + columns + DisplayName(entry.name);
}

}  // namespace

std::vector<std::string> Listing(const Volume& volume) {
  std::map<std::uint32_t, std::vector<const CatalogEntry*>> children;
  for (const CatalogEntry& entry : volume.entries) {
    // The root heads its own section; kept here, it would also appear as an entry under its parent
    // ID.
    if (entry.id == kRootFolderId && entry.kind == CatalogEntry::Kind::kFolder) continue;
    children[entry.parent_id].push_back(&entry);
  }
  std::vector<std::string> lines;
  std::set<std::uint32_t> listed;
  auto section = [&](std::uint32_t folder) {
    lines.push_back(volume.FolderPath(folder) + ":");
    // A folder without entries has no key here and gets just its heading and empty line.
    if (const auto found = children.find(folder); found != children.end()) {
      for (const CatalogEntry* entry : found->second) lines.push_back(EntryLine(*entry));
    }
    lines.push_back("");
  };
  // Depth first from `top`, each folder once even in a looping catalog.
  auto tree = [&](std::uint32_t top) {
    std::vector<std::uint32_t> pending = {top};
    while (!pending.empty()) {
      const std::uint32_t folder = pending.back();
      pending.pop_back();
      if (!listed.insert(folder).second) continue;
      section(folder);
      if (const auto found = children.find(folder); found != children.end()) {
        // Pushed in reverse because the last one pushed is popped first: for A and B, B goes in
        // before A, so A is listed first.
        for (auto entry = found->second.rbegin(); entry != found->second.rend(); ++entry) {
          if ((*entry)->kind == CatalogEntry::Kind::kFolder) pending.push_back((*entry)->id);
        }
      }
    }
  };
  tree(kRootFolderId);
  for (const auto& [folder, entries] : children) {
    // Tested on each turn, since an earlier tree may have reached this folder already.
    if (!listed.contains(folder)) tree(folder);
  }
  return lines;
}

}  // namespace hfs
