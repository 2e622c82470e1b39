/*
 * Turns a loaded volume into the text of its listing. Entries are first grouped under the path of
 * their folder, then walked depth first from the top ones with an explicit stack, each giving one
 * line of fixed columns and an indented name. The volume's damage report closes the text.
 */
#include "files/volume_listing.h"

#include <map>
#include <set>

#include "files/mac_time.h"
#include "volumes/hfs/mac_roman.h"

namespace files {
namespace {

using Kind = volumes::FileEntry::Kind;

// Pads on the left; a longer text is kept whole and pushes the columns after it to the right.
std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A text that fills or exceeds the width still gets one space, so it can't run into the next
// column.
std::string Left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// Builds one entry's line; folders show "-" where files have codes and fork lengths.
std::string Line(const volumes::FileEntry& entry, std::size_t depth, bool long_listing) {
  const bool file = entry.kind == Kind::kFile;
  std::string line = file ? "f    " : "d    ";
  // Type/creator take 9 columns as characters, whatever their UTF-8 length.
  const std::string codes =
      file ? CodeText(&entry.finder_info[0]) + "/" + CodeText(&entry.finder_info[4]) : "-";
  // Both cases fill 16 columns: nine for the codes and 7 spaces, or one for the dash and 15.
  line += codes + std::string(file ? 7 : 15, ' ');
  line += Right(file ? std::to_string(entry.data.length) : "-", 10);
  line += Right(file ? std::to_string(entry.resource.length) : "-", 11);
  line += "  ";
  if (long_listing) {
    line += Left(MacDateShort(entry.created), 17) + Left(MacDateShort(entry.modified), 17);
    // The Finder flags are bytes 8 and 9 of the Finder info, high byte first, after the two
    // four-byte codes.
    line += Hex4(static_cast<std::uint16_t>(entry.finder_info[8] << 8 | entry.finder_info[9])) +
            (entry.locked ? " L  " : "    ");
  }
  line += std::string(2 * depth, ' ');
  line += entry.path.empty() ? "" : hfs::DisplayName(entry.path.back());
  // Told only at depth 0: entries below are already shown under the folder that carries the note.
  if (!entry.path_complete && depth == 0) line = line + " (in a folder no longer found)";
  return line + "\n";
}

}  // namespace

// Reads exactly four bytes and needs no terminator. Each is converted by itself, so the result can
// be longer than four bytes in UTF-8.
std::string CodeText(const std::uint8_t* code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += code[i] < 0x20 || code[i] == 0x7F
                ? std::string(".")
                : hfs::MacRomanToUtf8(std::string(1, static_cast<char>(code[i])));
  }
  return text;
}

std::string VolumeListing(const LoadedVolume& volume, bool long_listing) {
  const volumes::FileTree& tree = volume.tree;
  std::string text = hfs::DisplayName(tree.volume_name) + ": " + tree.file_system + ", " +
                     std::to_string(tree.size) + " bytes, created " + MacDateShort(tree.created) +
                     ", modified " + MacDateShort(tree.modified) + "\n";
  text += "kind type/creator          data   resource  ";
  if (long_listing) text += Left("created", 17) + Left("modified", 17) + "flags   ";
  text += "name\n";
  // Children by the Mac path of their folder, in tree order.
  std::map<std::pair<bool, std::vector<std::string>>, std::vector<const volumes::FileEntry*>>
      children;
  std::vector<const volumes::FileEntry*> tops;
  for (const volumes::FileEntry& entry : tree.entries) {
    const bool root = entry.path_complete && entry.path.size() <= 1;
    if (root || (!entry.path_complete && entry.path.size() == 1)) {
      tops.push_back(&entry);
    } else {
      children[{entry.path_complete, {entry.path.begin(), entry.path.end() - 1}}].push_back(&entry);
    }
  }
  // Depth first, without recursion: a deep tree costs no stack.
  std::vector<std::pair<const volumes::FileEntry*, std::size_t>> stack;
  // Pushed in reverse, because the stack hands back the last one first; the lines then come out in
  // tree order. The children below are pushed the same way.
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) stack.push_back({*top, 0});
  std::set<std::pair<bool, std::vector<std::string>>> done;
  while (!stack.empty()) {
    const auto [entry, depth] = stack.back();
    stack.pop_back();
    text += Line(*entry, depth, long_listing);
    if (entry->kind != Kind::kFolder) continue;
    const std::pair<bool, std::vector<std::string>> key{entry->path_complete, entry->path};
    // Two folders with the same path share one key. Both get their line, but the children are
    // listed only under the first.
    if (!done.insert(key).second) continue;
    const auto found = children.find(key);
    if (found == children.end()) continue;
    for (auto child = found->second.rbegin(); child != found->second.rend(); ++child) {
      stack.push_back({*child, depth + 1});
    }
  }
  text += volume.damage_report;
  return text;
}

}  // namespace files
