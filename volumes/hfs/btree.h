#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "volumes/hfs/disk.h"

// The B-trees of an HFS volume: the catalog (file ID 4) and the extents
// overflow tree (file ID 3). Each lives in a file of 512-byte nodes; node n
// is at byte n * 512 of the file, which its extents place on the disk.
//
// Every node starts with a 14-byte descriptor:
//
//   off  size  field
//     0     4  fLink        next node of the same kind and level, 0 = none
//     4     4  bLink        previous one
//     8     1  kind         signed: -1 leaf, 0 index, 1 header, 2 map
//     9     1  height       leaves 1, the root the tree's depth, header and map 0
//    10     2  numRecords
//    12     2  reserved
//
// and ends with its offset table, written backwards: the word at 510 is the
// offset of record 0, 508 that of record 1, ..., and one more entry after the
// last record's holds the offset of the free space. Record i spans
// offset[i] .. offset[i+1]. A keyed record (index and leaf nodes) is a key
// length byte, that many key bytes, then its data from the next even offset
// (1 + key length, rounded up). An index record's data is the 4-byte number
// of the child node whose first key it carries.
//
// The header node (node 0) holds three records: the header record (106 bytes,
// below), 128 reserved bytes, and the node bitmap (one bit a node, most
// significant bit first, 1 = in use). Map nodes, chained from the header
// node's fLink, carry the bitmap on for trees of more nodes than it covers.
//
//   header record
//   off  size  field
//     0     2  depth        0 = an empty tree
//     2     4  root         the root node, 0 in an empty tree
//     6     4  leaf records
//    10     4  first leaf
//    14     4  last leaf
//    18     2  node size    512
//    20     2  max key length (catalog 37, extents overflow 7)
//    22     4  total nodes
//    26     4  free nodes
//    30    76  reserved
//
// The leaves, in key order, are the tree's records. Free nodes are all zero,
// so they look like index nodes: a node's kind is known only from the way
// to it, never from a scan.
//
// Reading here is defensive: every node number, offset, count and key length
// is checked against the node, the file and the image, a node on an unread
// sector is never looked at, each node is read at most once, and whatever
// the bytes, the walk ends. What can't be read is said, node by node.
namespace hfs {

inline constexpr std::size_t kNodeSize = 512;
inline constexpr std::size_t kNodeDescriptorSize = 14;
inline constexpr std::size_t kHeaderRecordSize = 106;

enum class NodeKind : std::int8_t { kLeaf = -1, kIndex = 0, kHeader = 1, kMap = 2 };

struct NodeDescriptor {
  std::uint32_t forward_link = 0;
  std::uint32_t backward_link = 0;
  std::int8_t kind = 0;
  std::uint8_t height = 0;
  std::uint16_t record_count = 0;
};

struct HeaderRecord {
  std::uint16_t depth = 0;
  std::uint32_t root = 0;
  std::uint32_t leaf_records = 0;
  std::uint32_t first_leaf = 0;
  std::uint32_t last_leaf = 0;
  std::uint16_t node_size = 0;
  std::uint16_t max_key_length = 0;
  std::uint32_t total_nodes = 0;
  std::uint32_t free_nodes = 0;
};

// A B-tree file as laid out on the disk.
struct TreeFile {
  std::string name;              // "catalog" or "extents tree": the first words of its messages
  std::uint32_t node_count = 0;  // nodes the file's size holds
  // The disk byte offsets of nodes 0, 1, ...: as many as the file's known
  // extents place, never more than node_count.
  std::vector<std::uint64_t> node_offsets;
};

// What a node of the file is, as far as the walk could tell.
enum class NodeRole : std::uint8_t {
  kUnknown,    // outside the node bitmap, or the header could not be read
  kFree,       // free by the node bitmap, and not reached
  kUnreached,  // in use by the node bitmap, yet no way to it could be followed
  kHeader,
  kMap,
  kIndex,
  kLeaf,
};
// "unknown", "free", "in use", "header", "map", "index", "leaf".
const char* RoleName(NodeRole role);

// One record of a leaf: its key (the bytes after the key length byte) and
// its data. Both point into the disk bytes given to WalkTree.
struct LeafRecord {
  std::uint32_t node = 0;
  Bytes key;
  Bytes data;
};

// A node that could not be read, or a link between nodes that is wrong:
// "catalog unreadable at node 7: it lies on unread sector 35" when its
// records are lost, "catalog damaged at node 3: ..." when a link is wrong
// but nothing was lost by it.
struct TreeProblem {
  std::uint32_t node = 0;
  std::string text;
};

// Leaf records may be missing between records[position - 1] and
// records[position] (position 0: before the first; records.size(): after
// the last), because the nodes listed could not be read.
struct TreeGap {
  std::size_t position = 0;
  std::vector<std::uint32_t> nodes;
};

// What a tree's records must look like, beyond the node structure.
struct RecordRules {
  // Why a key (index or leaf) is malformed, or empty when it is fine.
  std::string (*check_key)(Bytes key) = nullptr;
  // Why a leaf record's data is malformed for its key, or empty.
  std::string (*check_leaf)(Bytes key, Bytes data) = nullptr;
  // The longest key the tree's kind allows, for when its header node,
  // which says it, is lost.
  std::uint16_t max_key_length = 0;
};

struct TreeWalk {
  bool header_read = false;
  HeaderRecord header;
  std::vector<LeafRecord> records;  // in tree order
  std::vector<TreeGap> gaps;
  std::vector<TreeProblem> problems;
  std::vector<NodeRole> roles;  // one per placed node of the file
};

// Reads every leaf record of the tree in `file` that can still be found:
// every record of a leaf that was read and belongs to the tree. The leaves
// are found from the root through the index nodes; where an index node or
// a leaf is lost, the leaves after it are followed through their forward
// links from the leaf before, and those before the next leaf known (or the
// header's last leaf) through their backward links, each leaf taken only
// when its neighbour links back to it.
//
// When the header node itself is lost, the leaf chain is rebuilt from the
// leaf nodes placed in the file that link to each other both ways (a
// node's forward link names a node whose backward link names it): the
// pieces of chain whose ends lead nowhere else than to the chain's end or
// to a node that can't be read. A leaf that no chain or index reaches,
// such as a freed node that kept its stale records, is never used. This is
// the one place where nodes are looked at for what they hold, and the walk
// says that it rebuilt the chain.
//
// A leaf whose record fails `rules` counts as unreadable as a whole.
TreeWalk WalkTree(Bytes disk, const SectorSet& unread, const TreeFile& file,
                  const RecordRules& rules);

}  // namespace hfs
