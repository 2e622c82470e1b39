#include "volumes/hfs/damage_report.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "volumes/hfs/mac_roman.h"
#include "volumes/hfs/sector_owner.h"

namespace hfs {
namespace {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // [first, end)

// Adds `range` to `ranges`, joined to the last one when it follows it.
void AddRange(std::vector<ByteRange>& ranges, const ByteRange& range) {
  if (!ranges.empty() && ranges.back().first <= range.first &&
      range.first <= ranges.back().second) {
    ranges.back().second = std::max(ranges.back().second, range.second);
  } else {
    ranges.push_back(range);
  }
}

std::string Ranges(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::vector<ByteRange> merged;
  for (const ByteRange& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, range.second);
    } else {
      merged.push_back(range);
    }
  }
  std::string text;
  for (const ByteRange& range : merged) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first) + "-" + std::to_string(range.second - 1);
  }
  return text;
}

const char* ForkName(ForkKind fork) {
  return fork == ForkKind::kData ? "data fork" : "resource fork";
}

std::string Quoted(const std::string& name) { return "\"" + DisplayName(name, true) + "\""; }

// The lowest and highest IDs from `low` to `high` (both included) that name
// no file or folder the catalog shows, as "40-52" or "40"; empty when all
// of them are known.
std::string UnknownIds(const std::set<std::uint64_t>& known, std::uint64_t low,
                       std::uint64_t high) {
  std::uint64_t first = low;
  while (first <= high && known.contains(first)) ++first;
  if (first > high) return "";
  std::uint64_t last = high;
  while (known.contains(last)) --last;
  return first == last ? "ID " + std::to_string(first)
                       : "IDs in " + std::to_string(first) + "-" + std::to_string(last);
}

void MissingLines(const Volume& volume, const std::set<std::uint64_t>& known, const CatalogGap& gap,
                  std::vector<std::string>& lines) {
  const std::string lead = "may be missing: ";
  const std::uint64_t low = gap.after ? gap.after->parent_id : 0;
  const std::uint64_t high = gap.before ? gap.before->parent_id : UINT64_MAX;
  if (gap.after && gap.before && low == high) {
    // After the folder's thread (its first key) means from its first entry.
    if (low >= kRootFolderId) {
      lines.push_back(
          lead + "entries " +
          (gap.after->name.empty() ? "" : "after " + Quoted(gap.after->name) + " and ") +
          "before " + Quoted(gap.before->name) + " in " + volume.FolderPath(gap.after->parent_id));
    }
    return;
  }
  if (gap.after && low >= kRootFolderId) {
    lines.push_back(lead +
                    (gap.after->name.empty()
                         ? "all entries in "
                         : "entries after " + Quoted(gap.after->name) + " in ") +
                    volume.FolderPath(gap.after->parent_id));
  }
  // Every folder between the two keys' folders: all it held lies in the gap.
  for (auto folder = volume.folder_paths.upper_bound(static_cast<std::uint32_t>(low));
       folder != volume.folder_paths.end() && folder->first < high; ++folder) {
    lines.push_back(lead + "all entries in " + folder->second);
  }
  const std::uint64_t first_unknown = std::max<std::uint64_t>(low + 1, kFirstUserId);
  const std::uint64_t next_id = std::max<std::uint64_t>(volume.mdb.next_catalog_id, kFirstUserId);
  const std::uint64_t last_unknown =
      std::min<std::uint64_t>(high == UINT64_MAX ? high : high - 1, next_id - 1);
  if (first_unknown <= last_unknown) {
    const std::string ids = UnknownIds(known, first_unknown, last_unknown);
    if (!ids.empty()) lines.push_back(lead + "entries of folders not found, with " + ids);
  }
  if (gap.before && high >= kRootFolderId && !gap.before->name.empty()) {
    lines.push_back(lead + "entries before " + Quoted(gap.before->name) + " in " +
                    volume.FolderPath(gap.before->parent_id));
  }
}

}  // namespace

namespace {

// "catalog nodes 3, 4" from the kind's singular and plural and the numbers.
std::string Numbered(const std::string& one, const std::string& many,
                     const std::set<std::uint32_t>& numbers, const std::string& after = "") {
  std::string text = numbers.size() == 1 ? one : many;
  bool first = true;
  for (const std::uint32_t number : numbers) {
    text += (first ? " " : ", ") + std::to_string(number);
    first = false;
  }
  return text + after;
}

// What the unread sectors took from the volume's own structures, a line
// per kind, and what they took from nothing.
struct Structures {
  std::set<std::string> whole;  // "boot blocks", "volume bitmap", ...
  std::set<std::uint32_t> extents_nodes, catalog_nodes, allocated_unowned, unowned;
  int free = 0;
  int unused = 0;

  // False for a fork sector that holds file content: that is the file's.
  bool Add(const SectorOwner& owner) {
    using Kind = SectorOwner::Kind;
    switch (owner.kind) {
      case Kind::kBootBlocks:
      case Kind::kMasterDirectoryBlock:
      case Kind::kVolumeBitmap:
      case Kind::kAlternateMdb:
        whole.insert(KindName(owner.kind));
        return true;
      case Kind::kExtentsNode:
        extents_nodes.insert(owner.node);
        return true;
      case Kind::kCatalogNode:
        catalog_nodes.insert(owner.node);
        return true;
      case Kind::kAllocatedUnowned:
        allocated_unowned.insert(owner.block);
        return true;
      case Kind::kUnowned:
        unowned.insert(owner.block);
        return true;
      case Kind::kFree:
        ++free;
        return true;
      case Kind::kLastSector:
      case Kind::kReserved:
      case Kind::kTreeFileSlack:
        ++unused;
        return true;
      case Kind::kFork:
        if (owner.data_bytes == 0) ++unused;
        return owner.data_bytes == 0;
    }
    return true;
  }

  static std::string KindName(SectorOwner::Kind kind) {
    using Kind = SectorOwner::Kind;
    if (kind == Kind::kBootBlocks) return "boot blocks";
    if (kind == Kind::kMasterDirectoryBlock) return "master directory block";
    if (kind == Kind::kVolumeBitmap) return "volume bitmap";
    return "alternate master directory block";
  }

  void Lines(std::vector<std::string>& lines) const {
    for (const char* name : {"boot blocks", "master directory block", "volume bitmap"}) {
      if (whole.contains(name)) lines.push_back(std::string("unread: ") + name);
    }
    if (!extents_nodes.empty()) {
      lines.push_back("unread: " +
                      Numbered("extents tree node", "extents tree nodes", extents_nodes));
    }
    if (!catalog_nodes.empty()) {
      lines.push_back("unread: " + Numbered("catalog node", "catalog nodes", catalog_nodes));
    }
    if (!allocated_unowned.empty()) {
      lines.push_back("unread: " + Numbered("allocated block", "allocated blocks",
                                            allocated_unowned, ", no known owner"));
    }
    if (!unowned.empty()) {
      lines.push_back("unread: " + Numbered("block", "blocks", unowned,
                                            ", no known owner (the bitmap sector is unread)"));
    }
    if (whole.contains("alternate master directory block")) {
      lines.push_back("unread: alternate master directory block");
    }
    if (free > 0) {
      lines.push_back(std::to_string(free) + (free == 1 ? " unread sector" : " unread sectors") +
                      " in free space: nothing lost");
    }
    if (unused > 0) {
      lines.push_back(std::to_string(unused) +
                      (unused == 1 ? " unread sector" : " unread sectors") +
                      " past the end of a file or tree, or unused: nothing lost");
    }
  }
};

}  // namespace

std::vector<std::string> DamageReport(const Volume& volume, const SectorSet& unread,
                                      const ReportStyle& style) {
  std::vector<std::string> lines;
  std::vector<std::string> every_sector;
  Structures structures;
  // Lost content per (entry, fork), the sectors that follow each other in
  // the fork joined as they come: a file's ranges, not its sectors.
  std::map<std::pair<std::uint32_t, ForkKind>, std::vector<ByteRange>> lost;
  for (const auto& [first, end] : unread.runs()) {
    const std::uint64_t run_end = std::min<std::uint64_t>(end, volume.sector_count);
    for (std::uint64_t at = first; at < run_end; ++at) {
      const auto sector = static_cast<std::uint32_t>(at);
      for (const SectorOwner& owner : OwnersOf(volume, sector)) {
        if (style.every_sector) {
          every_sector.push_back(
              (style.sector_name ? style.sector_name(sector) : "sector " + std::to_string(sector)) +
              ": " + DescribeOwner(volume, owner));
        }
        if (structures.Add(owner)) continue;
        AddRange(lost[{owner.entry, owner.fork}],
                 {owner.fork_offset, owner.fork_offset + owner.data_bytes});
      }
    }
  }
  std::size_t files = 0;
  std::size_t intact = 0;
  std::vector<std::string> unplaced;
  for (std::uint32_t i = 0; i < volume.entries.size(); ++i) {
    const CatalogEntry& entry = volume.entries[i];
    if (entry.kind != CatalogEntry::Kind::kFile) continue;
    ++files;
    std::string damaged;
    std::string misplaced;
    for (const ForkKind fork : {ForkKind::kData, ForkKind::kResource}) {
      if (const auto found = lost.find({i, fork}); found != lost.end()) {
        damaged += (damaged.empty() ? "" : "; ") + std::string(ForkName(fork)) + " bytes " +
                   Ranges(found->second);
      }
      const Fork& f = entry.fork(fork);
      if (f.logical_length > f.placed_bytes) {
        misplaced += (misplaced.empty() ? "" : "; ") + std::string(ForkName(fork)) + " bytes " +
                     Ranges({{f.placed_bytes, f.logical_length}});
      }
    }
    if (!damaged.empty()) lines.push_back("damaged: " + damaged + " of " + entry.path);
    if (!misplaced.empty()) unplaced.push_back("unplaced: " + misplaced + " of " + entry.path);
    if (damaged.empty() && misplaced.empty()) ++intact;
  }
  lines.insert(lines.end(), unplaced.begin(), unplaced.end());
  // Where catalog leaves are lost, the catalog's count of files is no
  // count of the disk's.
  if (volume.catalog_gaps.empty()) {
    lines.push_back("intact files: " + std::to_string(intact) + " of " + std::to_string(files));
  } else {
    lines.push_back(std::to_string(intact) + (intact == 1 ? " file" : " files") +
                    " found intact; files may be missing (see below)");
  }
  structures.Lines(lines);
  if (volume.mdb_sector != 2) {
    lines.push_back("master directory block read from the alternate (sector " +
                    std::to_string(volume.mdb_sector) + ")");
  }
  for (const TreeProblem& problem : volume.problems) lines.push_back(problem.text);
  std::set<std::uint64_t> known;
  for (const auto& [id, path] : volume.folder_paths) known.insert(id);
  for (const CatalogEntry& entry : volume.entries) known.insert(entry.id);
  for (const CatalogGap& gap : volume.catalog_gaps) MissingLines(volume, known, gap, lines);
  if (style.every_sector) lines.insert(lines.end(), every_sector.begin(), every_sector.end());
  return lines;
}

std::vector<std::string> DamageReport(const ParsedVolume& parsed, const SectorSet& unread,
                                      const ReportStyle& style) {
  if (!parsed.volume) return {parsed.error};
  return DamageReport(*parsed.volume, unread, style);
}

}  // namespace hfs
