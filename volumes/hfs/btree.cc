#include "volumes/hfs/btree.h"

#include <algorithm>
#include <map>
#include <optional>

namespace hfs {

const char* RoleName(NodeRole role) {
  switch (role) {
    case NodeRole::kUnknown:
      return "unknown";
    case NodeRole::kFree:
      return "free";
    case NodeRole::kUnreached:
      return "in use";
    case NodeRole::kHeader:
      return "header";
    case NodeRole::kMap:
      return "map";
    case NodeRole::kIndex:
      return "index";
    case NodeRole::kLeaf:
      return "leaf";
  }
  return "unknown";
}

namespace {

const char* KindName(int kind) {
  switch (kind) {
    case -1:
      return "leaf";
    case 0:
      return "index";
    case 1:
      return "header";
    case 2:
      return "map";
  }
  return "unknown";
}

struct Node {
  NodeDescriptor descriptor;
  std::vector<Bytes> records;
};

// A keyed record split into key and data.
struct KeyedRecord {
  Bytes key;
  Bytes data;
};

// One step of the way down from the root: a node at a height, or, when its
// index node could not be read, the place of the leaves that were under it.
struct SequenceItem {
  std::uint32_t node = 0;
  bool lost = false;
  std::string referrer;  // how the node was reached, for messages
};

class TreeReader {
 public:
  TreeReader(Bytes disk, const SectorSet& unread, const TreeFile& file, const RecordRules& rules)
      : disk_(disk), unread_(unread), file_(file), rules_(rules) {}

  TreeWalk Walk();

 private:
  std::uint32_t NodeCount() const { return file_.node_count; }
  bool InFile(std::uint32_t node) const { return node < NodeCount(); }
  bool Placed(std::uint32_t node) const { return node < file_.node_offsets.size(); }
  bool Visited(std::uint32_t node) const { return Placed(node) && visited_[node]; }

  void Unreadable(std::uint32_t node, const std::string& why) {
    walk_.problems.push_back(
        {node, file_.name + " unreadable at node " + std::to_string(node) + ": " + why});
  }
  void Damaged(std::uint32_t node, const std::string& why) {
    walk_.problems.push_back(
        {node, file_.name + " damaged at node " + std::to_string(node) + ": " + why});
  }
  void Gap(std::uint32_t node) {
    const std::size_t position = walk_.records.size();
    if (walk_.gaps.empty() || walk_.gaps.back().position != position) {
      walk_.gaps.push_back({position, {}});
    }
    std::vector<std::uint32_t>& nodes = walk_.gaps.back().nodes;
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  void SetRole(std::uint32_t node, NodeRole role) {
    if (Placed(node)) walk_.roles[node] = role;
  }

  std::string ReadNode(std::uint32_t number, NodeKind kind, int height, Node& node) const;
  std::string SplitKeyed(Bytes record, bool index, KeyedRecord& out) const;
  std::string ReadHeader();
  void ReadMapNodes(std::uint32_t first);
  void MarkBitmap(Bytes bitmap, std::uint64_t first_node);
  std::vector<SequenceItem> Descend();
  std::string ParseLeaf(std::uint32_t number, Node& node, std::vector<LeafRecord>& records) const;
  bool ReadLeaf(std::uint32_t number, const std::string& referrer);
  bool Bridge(std::uint32_t start, std::uint32_t target, std::string referrer);
  void WalkSequence(const std::vector<SequenceItem>& sequence);
  struct BackwardRun {
    std::vector<LeafRecord> records;  // in tree order
    bool joined = false;              // it arrived at `until`
  };
  BackwardRun ReadBackward(std::uint32_t start, std::uint32_t after, std::uint32_t until,
                           std::string referrer);
  void FillGapsBackward();
  void RebuildChain();

  Bytes disk_;
  const SectorSet& unread_;
  const TreeFile& file_;
  const RecordRules& rules_;
  TreeWalk walk_;
  std::vector<bool> visited_;
  Node header_node_;
  // The last leaf read, and whether the leaf after it is the next one to
  // read with nothing lost between.
  std::map<std::uint32_t, NodeDescriptor> leaves_read_;
  std::optional<NodeDescriptor> previous_leaf_;
  std::uint32_t previous_leaf_number_ = 0;
  bool previous_adjacent_ = false;
};

std::string TreeReader::ReadNode(std::uint32_t number, NodeKind kind, int height,
                                 Node& node) const {
  if (!InFile(number)) {
    return "it lies beyond the " + std::to_string(NodeCount()) + " nodes of the file";
  }
  if (!Placed(number)) {
    return "its place on the disk is unknown: the file's known extents end before it";
  }
  const std::uint64_t offset = file_.node_offsets[number];
  if (std::string why = WhyUnreadable(disk_, unread_, offset, kNodeSize); !why.empty()) return why;
  const Bytes bytes = disk_.subspan(static_cast<std::size_t>(offset), kNodeSize);
  NodeDescriptor& d = node.descriptor;
  d.forward_link = Be32(bytes, 0);
  d.backward_link = Be32(bytes, 4);
  d.kind = static_cast<std::int8_t>(bytes[8]);
  d.height = bytes[9];
  d.record_count = Be16(bytes, 10);
  if (d.kind != static_cast<std::int8_t>(kind)) {
    return "it is a node of kind " + std::to_string(d.kind) + " (" + KindName(d.kind) +
           ") where a " + KindName(static_cast<int>(kind)) + " node belongs";
  }
  if (height >= 0 && d.height != height) {
    return "its height is " + std::to_string(d.height) + " where " + std::to_string(height) +
           " belongs";
  }
  // The offsets table: record_count + 1 words at the end of the node.
  const std::size_t table_size = 2 * (static_cast<std::size_t>(d.record_count) + 1);
  if (kNodeDescriptorSize + table_size > kNodeSize) {
    return "its " + std::to_string(d.record_count) + " records leave no room for their offsets";
  }
  const std::size_t table_start = kNodeSize - table_size;
  std::vector<std::size_t> offsets(d.record_count + 1);
  for (std::size_t i = 0; i <= d.record_count; ++i)
    offsets[i] = Be16(bytes, kNodeSize - 2 * (i + 1));
  if (offsets[0] < kNodeDescriptorSize) {
    return "record 0 starts at " + std::to_string(offsets[0]) + ", inside the node descriptor";
  }
  for (std::size_t i = 1; i <= d.record_count; ++i) {
    if (offsets[i] <= offsets[i - 1]) {
      const std::string what =
          i == d.record_count ? "its free space" : "record " + std::to_string(i);
      return "its record offsets are out of order: " + what + " at " + std::to_string(offsets[i]) +
             " after record " + std::to_string(i - 1) + " at " + std::to_string(offsets[i - 1]);
    }
  }
  if (offsets[d.record_count] > table_start) {
    return "its records run to " + std::to_string(offsets[d.record_count]) +
           ", into the offsets table at " + std::to_string(table_start);
  }
  node.records.clear();
  for (std::size_t i = 0; i < d.record_count; ++i) {
    node.records.push_back(bytes.subspan(offsets[i], offsets[i + 1] - offsets[i]));
  }
  return "";
}

std::string TreeReader::SplitKeyed(Bytes record, bool index, KeyedRecord& out) const {
  const std::size_t key_length = record[0];
  if (1 + key_length > record.size()) {
    return "its key length " + std::to_string(key_length) + " runs past the record's " +
           std::to_string(record.size()) + " bytes";
  }
  if (key_length > walk_.header.max_key_length) {
    return "its key length " + std::to_string(key_length) + " is beyond the tree's maximum of " +
           std::to_string(walk_.header.max_key_length);
  }
  out.key = record.subspan(1, key_length);
  const std::size_t data_start = (1 + key_length + 1) & ~std::size_t{1};
  out.data = data_start <= record.size() ? record.subspan(data_start) : Bytes{};
  if (std::string why = rules_.check_key(out.key); !why.empty()) return why;
  if (index) {
    if (out.data.size() < 4) return "it has no room for its child node number";
    return "";
  }
  return rules_.check_leaf(out.key, out.data);
}

std::string TreeReader::ReadHeader() {
  if (NodeCount() == 0) return "the file holds no nodes";
  if (std::string why = ReadNode(0, NodeKind::kHeader, -1, header_node_); !why.empty()) return why;
  const auto& records = header_node_.records;
  if (records.empty() || records[0].size() < kHeaderRecordSize) {
    return "its header record is missing or short";
  }
  const Bytes r = records[0];
  HeaderRecord& h = walk_.header;
  h.depth = Be16(r, 0);
  h.root = Be32(r, 2);
  h.leaf_records = Be32(r, 6);
  h.first_leaf = Be32(r, 10);
  h.last_leaf = Be32(r, 14);
  h.node_size = Be16(r, 18);
  h.max_key_length = Be16(r, 20);
  h.total_nodes = Be32(r, 22);
  h.free_nodes = Be32(r, 26);
  if (h.node_size != kNodeSize) {
    return "its node size is " + std::to_string(h.node_size) + ", not 512";
  }
  if ((h.depth == 0) != (h.root == 0)) {
    return "its depth " + std::to_string(h.depth) + " and root node " + std::to_string(h.root) +
           " disagree";
  }
  return "";
}

void TreeReader::MarkBitmap(Bytes bitmap, std::uint64_t first_node) {
  for (std::uint64_t bit = 0; bit < bitmap.size() * 8ull; ++bit) {
    const std::uint64_t node = first_node + bit;
    if (node >= file_.node_offsets.size()) return;
    const bool used = (bitmap[bit / 8] >> (7 - bit % 8)) & 1;
    walk_.roles[node] = used ? NodeRole::kUnreached : NodeRole::kFree;
  }
}

void TreeReader::ReadMapNodes(std::uint32_t first) {
  std::uint64_t covered =
      header_node_.records.size() > 2 ? header_node_.records[2].size() * 8ull : 0;
  std::string referrer = "the header node links to it";
  for (std::uint32_t number = first; number != 0;) {
    if (Visited(number)) {
      Damaged(number, "it is reached a second time (" + referrer + ")");
      return;
    }
    Node map;
    if (std::string why = ReadNode(number, NodeKind::kMap, -1, map); !why.empty()) {
      Unreadable(number, why + " (" + referrer + ")");
      return;
    }
    visited_[number] = true;
    if (!map.records.empty()) {
      MarkBitmap(map.records[0], covered);
      covered += map.records[0].size() * 8ull;
    }
    walk_.roles[number] = NodeRole::kMap;
    referrer = "map node " + std::to_string(number) + " links to it";
    number = map.descriptor.forward_link;
  }
}

std::vector<SequenceItem> TreeReader::Descend() {
  struct Pending {
    std::uint32_t node;
    int height;
    std::string referrer;
  };
  std::vector<SequenceItem> sequence;
  std::vector<Pending> stack;
  stack.push_back({walk_.header.root, walk_.header.depth, "the header names it as the root"});
  while (!stack.empty()) {
    Pending pending = std::move(stack.back());
    stack.pop_back();
    if (pending.height == 1) {
      sequence.push_back({pending.node, false, std::move(pending.referrer)});
      continue;
    }
    if (Visited(pending.node)) {
      Unreadable(pending.node, "it is reached a second time (" + pending.referrer + ")");
      sequence.push_back({pending.node, true, {}});
      continue;
    }
    SetRole(pending.node, NodeRole::kIndex);
    Node node;
    std::string why = ReadNode(pending.node, NodeKind::kIndex, pending.height, node);
    std::vector<std::uint32_t> children;
    for (std::size_t i = 0; why.empty() && i < node.records.size(); ++i) {
      KeyedRecord keyed;
      if (std::string bad = SplitKeyed(node.records[i], true, keyed); !bad.empty()) {
        why = "record " + std::to_string(i) + ": " + bad;
      } else {
        children.push_back(Be32(keyed.data, 0));
      }
    }
    if (!why.empty()) {
      if (!InFile(pending.node)) why += " (" + pending.referrer + ")";
      Unreadable(pending.node, why);
      sequence.push_back({pending.node, true, {}});
      continue;
    }
    visited_[pending.node] = true;
    const std::string referrer = "index node " + std::to_string(pending.node) + " points to it";
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back({*child, pending.height - 1, referrer});
    }
  }
  return sequence;
}

// Reads node `number` as a leaf with every record fit for the tree.
std::string TreeReader::ParseLeaf(std::uint32_t number, Node& node,
                                  std::vector<LeafRecord>& records) const {
  std::string why = ReadNode(number, NodeKind::kLeaf, 1, node);
  for (std::size_t i = 0; why.empty() && i < node.records.size(); ++i) {
    KeyedRecord keyed;
    if (std::string bad = SplitKeyed(node.records[i], false, keyed); !bad.empty()) {
      why = "record " + std::to_string(i) + ": " + bad;
    } else {
      records.push_back({number, keyed.key, keyed.data});
    }
  }
  return why;
}

// Reads one leaf and takes its records; false (with the problem said) when
// it can't be read, and then the records around it are no longer adjacent.
bool TreeReader::ReadLeaf(std::uint32_t number, const std::string& referrer) {
  SetRole(number, NodeRole::kLeaf);
  Node node;
  std::vector<LeafRecord> records;
  std::string why = ParseLeaf(number, node, records);
  if (!why.empty()) {
    if (!InFile(number)) why += " (" + referrer + ")";
    Unreadable(number, why);
    return false;
  }
  visited_[number] = true;
  leaves_read_[number] = node.descriptor;
  walk_.records.insert(walk_.records.end(), records.begin(), records.end());
  previous_leaf_ = node.descriptor;
  previous_leaf_number_ = number;
  previous_adjacent_ = true;
  return true;
}

// Reads the leaves before leaf `after` back through the backward links from
// `start`, taking each one only when its forward link names the leaf after
// it, until a leaf already read (`until` when the run closes a gap; 0 for
// the chain's start) or one that can't be read.
TreeReader::BackwardRun TreeReader::ReadBackward(std::uint32_t start, std::uint32_t after,
                                                 std::uint32_t until, std::string referrer) {
  BackwardRun run;
  std::vector<std::vector<LeafRecord>> pieces;
  std::uint32_t number = start;
  for (; number != 0 && !Visited(number);) {
    Node node;
    std::vector<LeafRecord> records;
    if (std::string why = ParseLeaf(number, node, records); !why.empty()) {
      if (!InFile(number)) why += " (" + referrer + ")";
      SetRole(number, NodeRole::kLeaf);
      // The forward walk may have met it already: said once.
      const bool said = std::any_of(walk_.problems.begin(), walk_.problems.end(),
                                    [&](const TreeProblem& p) { return p.node == number; });
      if (!said) Unreadable(number, why);
      break;
    }
    if (node.descriptor.forward_link != after) {
      // Not the leaf before `after`: a stale one, or a wrong link.
      if (after == 0) {
        Damaged(number, "the header names it as the last leaf, yet its forward link is " +
                            std::to_string(node.descriptor.forward_link));
      } else {
        Damaged(after, "its backward link is " + std::to_string(number) +
                           ", whose forward link is " +
                           std::to_string(node.descriptor.forward_link));
      }
      break;
    }
    visited_[number] = true;
    leaves_read_[number] = node.descriptor;
    SetRole(number, NodeRole::kLeaf);
    pieces.push_back(std::move(records));
    referrer = "leaf node " + std::to_string(number) + " links back to it";
    after = number;
    number = node.descriptor.backward_link;
  }
  run.joined = number == until && (until == 0 || Visited(until));
  if (run.joined && until != 0) {
    const auto before = leaves_read_.find(until);
    run.joined = before != leaves_read_.end() && before->second.forward_link == after;
  }
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    run.records.insert(run.records.end(), piece->begin(), piece->end());
  }
  return run;
}

// Where the forward walk left a gap, the leaves up to the next one read
// (or, at the end, up to the header's last leaf) are followed back from it.
void TreeReader::FillGapsBackward() {
  for (std::size_t g = walk_.gaps.size(); g-- > 0;) {
    const std::size_t position = walk_.gaps[g].position;
    std::uint32_t start = 0;
    std::uint32_t after = 0;
    std::string referrer;
    if (position < walk_.records.size()) {
      after = walk_.records[position].node;
      start = leaves_read_.at(after).backward_link;
      referrer = "leaf node " + std::to_string(after) + " links back to it";
    } else {
      start = walk_.header.last_leaf;
      referrer = "the header names it as the last leaf";
    }
    const std::uint32_t until = position > 0 ? walk_.records[position - 1].node : 0;
    BackwardRun run = ReadBackward(start, after, until, std::move(referrer));
    const std::size_t added = run.records.size();
    walk_.records.insert(walk_.records.begin() + static_cast<std::ptrdiff_t>(position),
                         run.records.begin(), run.records.end());
    for (std::size_t later = g + 1; later < walk_.gaps.size(); ++later) {
      walk_.gaps[later].position += added;
    }
    // Where only index nodes were lost and the chain runs whole through the
    // gap, nothing is missing there.
    const std::vector<std::uint32_t>& lost = walk_.gaps[g].nodes;
    const bool only_index = std::all_of(lost.begin(), lost.end(), [&](std::uint32_t node) {
      return Placed(node) && walk_.roles[node] == NodeRole::kIndex;
    });
    if (run.joined && only_index) {
      walk_.gaps.erase(walk_.gaps.begin() + static_cast<std::ptrdiff_t>(g));
    }
  }
}

// Without the header node, the leaves are those placed nodes that read as
// leaves and link to each other both ways; a piece of chain is taken when
// each of its ends links to nothing (the chain's own end) or to a node that
// can't be read as a leaf, so that a freed leaf, whose old neighbours no
// longer link back to it, stays out.
void TreeReader::RebuildChain() {
  walk_.header.max_key_length = rules_.max_key_length;
  struct Candidate {
    NodeDescriptor links;
    std::vector<LeafRecord> records;
  };
  std::map<std::uint32_t, Candidate> leaves;
  Node node;
  for (std::uint32_t number = 1; number < file_.node_offsets.size(); ++number) {
    // Most nodes are no leaf, or lie beyond the image: told cheaply, by the
    // kind byte of a readable node, before the whole node is read.
    // (A damaged MDB may place millions of nodes beyond a diskette's end.)
    const std::uint64_t offset = file_.node_offsets[number];
    if (offset > disk_.size() || disk_.size() - offset < kNodeSize) continue;
    const auto unread = unread_.lower_bound(static_cast<std::uint32_t>(offset / kSectorSize));
    if (unread != unread_.end() && *unread <= (offset + kNodeSize - 1) / kSectorSize) continue;
    if (static_cast<std::int8_t>(disk_[static_cast<std::size_t>(offset) + 8]) !=
        static_cast<std::int8_t>(NodeKind::kLeaf)) {
      continue;
    }
    Candidate candidate;
    if (ParseLeaf(number, node, candidate.records).empty()) {
      candidate.links = node.descriptor;
      leaves.emplace(number, std::move(candidate));
    }
  }
  const auto linked_forward = [&](std::uint32_t from) -> std::uint32_t {
    const std::uint32_t to = leaves.at(from).links.forward_link;
    const auto next = leaves.find(to);
    return to != from && next != leaves.end() && next->second.links.backward_link == from ? to : 0;
  };
  const auto linked_backward = [&](std::uint32_t from) -> std::uint32_t {
    const std::uint32_t to = leaves.at(from).links.backward_link;
    const auto before = leaves.find(to);
    return to != from && before != leaves.end() && before->second.links.forward_link == from ? to
                                                                                             : 0;
  };
  // An end may lead to nothing, or to a node that is no leaf to read.
  const auto open_end = [&](std::uint32_t link) { return link == 0 || !leaves.contains(link); };
  struct Piece {
    std::vector<std::uint32_t> nodes;
    bool starts_chain = false;  // its first leaf's backward link is 0
    bool ends_chain = false;
  };
  std::vector<Piece> pieces;
  std::size_t leaf_count = 0;
  // A leaf has at most one leaf that links to it both ways from each side,
  // so the pieces never share a node; the mark only guards the walk.
  std::vector<bool> in_piece(file_.node_offsets.size(), false);
  for (const auto& [number, candidate] : leaves) {
    if (linked_backward(number) != 0) continue;  // not the first of its piece
    Piece piece;
    for (std::uint32_t at = number; at != 0 && !in_piece[at]; at = linked_forward(at)) {
      in_piece[at] = true;
      piece.nodes.push_back(at);
    }
    const std::uint32_t before = leaves.at(piece.nodes.front()).links.backward_link;
    const std::uint32_t after = leaves.at(piece.nodes.back()).links.forward_link;
    if (!open_end(before) || !open_end(after)) continue;
    piece.starts_chain = before == 0;
    piece.ends_chain = after == 0;
    leaf_count += piece.nodes.size();
    pieces.push_back(std::move(piece));
  }
  // The chain's first piece first and its last one last; the others, whose
  // order the lost index would tell, by node number between them.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return (a.starts_chain && !b.starts_chain) || (b.ends_chain && !a.ends_chain);
  });
  for (const Piece& piece : pieces) {
    const std::uint32_t before = leaves.at(piece.nodes.front()).links.backward_link;
    if (before != 0 || (walk_.records.empty() && !piece.starts_chain)) Gap(before);
    for (const std::uint32_t number : piece.nodes) {
      Candidate& leaf = leaves.at(number);
      walk_.records.insert(walk_.records.end(), leaf.records.begin(), leaf.records.end());
      visited_[number] = true;
      walk_.roles[number] = NodeRole::kLeaf;
    }
    const std::uint32_t after = leaves.at(piece.nodes.back()).links.forward_link;
    if (after != 0) Gap(after);
  }
  if (pieces.empty()) {
    Gap(0);
    walk_.problems.push_back({0, file_.name +
                                     " leaf chain not rebuilt without its header node: no leaf "
                                     "nodes that link to each other both ways"});
    return;
  }
  walk_.problems.push_back(
      {0, file_.name + " leaf chain rebuilt without its header node: " +
              std::to_string(leaf_count) + " leaf nodes that link to each other both ways, in " +
              std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece" : " pieces")});
}

// Follows forward links from `start` until `target` (0: the end of the
// chain), reading each leaf on the way. True when the chain arrives there
// through at least one leaf: what it bridges is never empty.
bool TreeReader::Bridge(std::uint32_t start, std::uint32_t target, std::string referrer) {
  if (start == target) return false;
  for (std::uint32_t number = start; number != target;) {
    if (number == 0) return false;
    if (Visited(number)) {
      Unreadable(number, "it is reached a second time (" + referrer + ")");
      return false;
    }
    if (!ReadLeaf(number, referrer)) {
      Gap(number);
      return false;
    }
    referrer = "leaf node " + std::to_string(number) + " links to it";
    number = previous_leaf_->forward_link;
  }
  return true;
}

void TreeReader::WalkSequence(const std::vector<SequenceItem>& sequence) {
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceItem& item = sequence[i];
    const bool adjacent = previous_adjacent_;
    const std::uint32_t before_number = previous_leaf_number_;
    const std::uint32_t link = adjacent ? previous_leaf_->forward_link
                               : i == 0 ? walk_.header.first_leaf
                                        : 0;
    if (!item.lost) {
      if (Visited(item.node)) {
        // The index names a node already read: the leaf it should name is
        // unknown.
        Unreadable(item.node, "it is reached a second time (" + item.referrer + ")");
      } else if (ReadLeaf(item.node, item.referrer)) {
        if (adjacent && link != item.node) {
          Damaged(before_number, "its forward link is " + std::to_string(link) +
                                     " where the index has node " + std::to_string(item.node) +
                                     " next");
        }
        continue;
      }
      // Where the chain leads elsewhere than the index, it may lead on to
      // the next leaf.
      if (link == item.node) {
        Gap(item.node);
        previous_adjacent_ = false;
        continue;
      }
    }
    // The leaves the index can't give (under a lost index node, or a lost
    // leaf): follow the chain from the leaf before, or from the header's
    // first leaf, to the next leaf the index names.
    std::uint32_t target = 0;
    for (std::size_t j = i + 1; j < sequence.size(); ++j) {
      if (!sequence[j].lost) {
        target = sequence[j].node;
        break;
      }
    }
    const std::string referrer = adjacent
                                     ? "leaf node " + std::to_string(before_number) + " links to it"
                                     : "the header names it as the first leaf";
    if ((!adjacent && i != 0) || !Bridge(link, target, referrer)) {
      Gap(item.node);
      previous_adjacent_ = false;
    }
  }
  if (previous_adjacent_ && previous_leaf_->forward_link != 0) {
    Damaged(previous_leaf_number_, "its forward link is " +
                                       std::to_string(previous_leaf_->forward_link) +
                                       " where it is the last leaf");
  }
}

TreeWalk TreeReader::Walk() {
  walk_.roles.assign(file_.node_offsets.size(), NodeRole::kUnknown);
  visited_.assign(file_.node_offsets.size(), false);
  if (std::string why = ReadHeader(); !why.empty()) {
    Unreadable(0, why);
    SetRole(0, NodeRole::kHeader);
    RebuildChain();
    return std::move(walk_);
  }
  walk_.header_read = true;
  visited_[0] = true;
  if (header_node_.records.size() > 2) MarkBitmap(header_node_.records[2], 0);
  walk_.roles[0] = NodeRole::kHeader;
  ReadMapNodes(header_node_.descriptor.forward_link);
  if (walk_.header.depth == 0) return std::move(walk_);
  WalkSequence(Descend());
  FillGapsBackward();
  return std::move(walk_);
}

}  // namespace

TreeWalk WalkTree(Bytes disk, const SectorSet& unread, const TreeFile& file,
                  const RecordRules& rules) {
  return TreeReader(disk, unread, file, rules).Walk();
}

}  // namespace hfs
