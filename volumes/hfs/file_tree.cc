#include "volumes/hfs/file_tree.h"

#include <algorithm>
#include <map>
#include <set>

#include "volumes/hfs/damage_report.h"

namespace hfs {
namespace {

using Folders = std::map<std::uint32_t, const CatalogEntry*>;

// The names from the root down to `entry`, and whether the chain reached
// the root; a loop or an unknown folder ends it.
std::vector<std::string> PathOf(const CatalogEntry& entry, const Folders& folders,
                                const std::string& volume_name, bool& complete) {
  std::vector<std::string> names = {entry.name};
  std::set<std::uint32_t> seen = {entry.id};
  std::uint32_t at = entry.parent_id;
  complete = false;
  while (true) {
    if (at == kRootFolderId) {
      names.push_back(volume_name);
      complete = true;
      break;
    }
    const auto found = folders.find(at);
    if (found == folders.end() || !seen.insert(at).second) break;
    names.push_back(found->second->name);
    at = found->second->parent_id;
  }
  std::reverse(names.begin(), names.end());
  return names;
}

volumes::ForkPlace PlaceOf(const Fork& fork, const Volume& volume) {
  volumes::ForkPlace place;
  place.length = fork.logical_length;
  const std::uint64_t block_size = volume.mdb.allocation_block_size;
  const std::uint64_t start = std::uint64_t{volume.mdb.allocation_start} * kSectorSize;
  std::uint64_t placed = 0;
  for (const Extent& extent : fork.extents) {
    if (placed >= place.length) break;
    const std::uint64_t length =
        std::min<std::uint64_t>(extent.block_count * block_size, place.length - placed);
    place.extents.push_back({start + extent.start_block * block_size, length});
    placed += length;
  }
  place.complete = placed >= place.length;
  place.fault = fork.fault;
  if (!place.complete && place.fault.empty()) place.fault = "its extents end before its length";
  return place;
}

}  // namespace

volumes::FileTree ToFileTree(const Volume& volume) {
  volumes::FileTree tree;
  tree.file_system = "HFS";
  tree.volume_name = volume.mdb.name;
  tree.created = volume.mdb.created;
  tree.modified = volume.mdb.modified;
  tree.size = std::uint64_t{volume.sector_count} * kSectorSize;
  Folders folders;
  for (const CatalogEntry& entry : volume.entries) {
    if (entry.kind == CatalogEntry::Kind::kFolder) folders.emplace(entry.id, &entry);
  }
  for (const CatalogEntry& entry : volume.entries) {
    volumes::FileEntry out;
    out.kind = entry.kind == CatalogEntry::Kind::kFolder ? volumes::FileEntry::Kind::kFolder
                                                         : volumes::FileEntry::Kind::kFile;
    out.id = entry.id;
    if (entry.kind == CatalogEntry::Kind::kFolder && entry.id == kRootFolderId) {
      out.path = {volume.mdb.name};
    } else {
      out.path = PathOf(entry, folders, volume.mdb.name, out.path_complete);
    }
    out.finder_info = entry.finder_info;
    out.extended_finder_info = entry.extended_finder_info;
    out.created = entry.created;
    out.modified = entry.modified;
    out.locked = (entry.flags & 1) != 0;
    if (out.kind == volumes::FileEntry::Kind::kFile) {
      out.data = PlaceOf(entry.data, volume);
      out.resource = PlaceOf(entry.resource, volume);
    }
    tree.entries.push_back(std::move(out));
  }
  // The root first: its record sorts first in a whole catalog, but a lost
  // leaf may take it away.
  std::stable_partition(tree.entries.begin(), tree.entries.end(), [](const auto& e) {
    return e.kind == volumes::FileEntry::Kind::kFolder && e.path.size() == 1 && e.path_complete;
  });
  // What the walk could not read of the structures: the report's lines
  // that depend on no unread sector of the caller's.
  for (std::string& line : DamageReport(volume, {})) {
    // (The count of intact files, in either of its forms, is no problem.)
    const bool count = line.starts_with("intact files: ") ||
                       line.ends_with(" found intact; files may be missing (see below)");
    if (!count) tree.problems.push_back(std::move(line));
  }
  return tree;
}

}  // namespace hfs
