// Damaged volumes: each case breaks one thing in a real volume's catalog
// or extents tree and expects the walk to say exactly what it could not
// read, keep what it could, and never crash, hang or read out of bounds
// (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "volumes/hfs/damage_report.h"
#include "volumes/hfs/test_volumes.h"
#include "volumes/hfs/volume.h"

namespace hfs {
namespace {

using Image = std::vector<std::uint8_t>;

// Where the sample volume's trees lie: a depth-2 catalog, its root an
// index node over five leaves, in a single extent of 512-byte blocks.
using Layout = test::VolumeLayout;

// Disk numbers are big-endian, so the high byte comes first. Where a field has 4 bytes, the
// callers add 2 to its offset to get its low half.
std::uint32_t Get16(const Image& image, std::size_t offset) {
  return image[offset] << 8 | image[offset + 1];
}
void Put16(Image& image, std::size_t offset, std::uint32_t value) {
  image[offset] = static_cast<std::uint8_t>(value >> 8);
  image[offset + 1] = static_cast<std::uint8_t>(value);
}
void Put32(Image& image, std::size_t offset, std::uint32_t value) {
  Put16(image, offset, value >> 16);
  Put16(image, offset + 2, value & 0xFFFF);
}
// The offset in the image of record `i` of the node at `node`.
std::size_t Record(const Image& image, std::size_t node, int i) {
  // The offsets table runs backwards from the end of the node: record 0's entry is at 510, record
  // 2's at 506. An `i` equal to the record count gives the start of the free space.
  return node + Get16(image, node + 510 - 2 * i);
}

std::string N(std::uint32_t n) { return std::to_string(n); }

// One kind of damage and what the parsed volume must then show. The expected problems are a
// function of the layout because the node and sector numbers in the texts are known only once the
// sample volume has been located.
struct Case {
  const char* what;
  // Breaks the image (or marks sectors unread).
  std::function<void(const Layout&, Image&, SectorSet&)> damage;
  // The problems the volume must show, in order.
  std::function<std::vector<std::string>(const Layout&)> problems;
  std::size_t files;  // files still listed (of 8)
  // Gaps in the catalog's records alone; damage to the extents tree doesn't count here.
  std::size_t gaps;
};

// The sample volume's catalog has five leaves, all found again without
// the header node.
const char kRebuilt[] =
    "catalog leaf chain rebuilt without its header node: 5 leaf nodes that link to each other "
    "both ways, in 1 piece";

// Each case starts from an undamaged copy of the image, so their order doesn't matter. Problem
// texts are compared whole and in order: rewording a message in the walk means changing it here
// too.
const Case kCases[] = {
    {"the last leaf links back to the first",
     [](const Layout& l, Image& image, SectorSet&) {
       // The forward link is the first field of a node. The index still leads to all five leaves,
       // so the wrong link is reported as damage and costs no record.
       Put32(image, l.Node(l.leaves[4]), l.leaves[0]);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog damaged at node " + N(l.leaves[4]) + ": its forward link is " +
               N(l.leaves[0]) + " where it is the last leaf"};
     },
     8, 0},
    {"a leaf links past the next one",
     [](const Layout& l, Image& image, SectorSet&) {
       // Leaf 1 now skips leaf 2, but the root's index records still name leaf 2 next, and their
       // order is the one followed.
       Put32(image, l.Node(l.leaves[1]), l.leaves[3]);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog damaged at node " + N(l.leaves[1]) + ": its forward link is " +
               N(l.leaves[3]) + " where the index has node " + N(l.leaves[2]) + " next"};
     },
     8, 0},
    {"the root is unread: the leaf chain is followed instead",
     [](const Layout& l, Image&, SectorSet& unread) { unread.insert(l.Sector(l.root)); },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.root) + ": it lies on unread sector " +
               N(l.Sector(l.root))};
     },
     8, 0},
    {"the root is unread and the leaf chain loops: the leaves after it are read back from the "
     "last",
     [](const Layout& l, Image& image, SectorSet& unread) {
       unread.insert(l.Sector(l.root));
       // Going forward, the walk takes leaves 0, 1 and 2 and is then sent back to 0, where it
       // stops. Going back from the last leaf it takes 4 and 3, but leaf 2 no longer links forward
       // to 3. So all 8 files are found, yet one gap remains, because nothing confirms that leaf 3
       // directly follows leaf 2.
       Put32(image, l.Node(l.leaves[2]), l.leaves[0]);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.root) + ": it lies on unread sector " +
                   N(l.Sector(l.root)),
               "catalog unreadable at node " + N(l.leaves[0]) +
                   ": it is reached a second time (leaf node " + N(l.leaves[2]) + " links to it)"};
     },
     8, 1},
    {"the header's root lies beyond the file: the chain from the first leaf stands in",
     [](const Layout& l, Image& image, SectorSet&) { Put32(image, l.Node(0) + 14 + 2, 9999); },
     [](const Layout&) -> std::vector<std::string> {
       // The file has nodes 0 to 21. The rest of the header is still good, so its first leaf gives
       // the chain a start without the root.
       return {
           "catalog unreadable at node 9999: it lies beyond the 22 nodes of the file (the header "
           "names it as the root)"};
     },
     8, 0},
    {"an index record points beyond the file: the chain bridges it",
     [](const Layout& l, Image& image, SectorSet&) {
       // An index key is 37 bytes, so with its length byte it fills 38, an even number, and the
       // child's node number follows right there. Record 2 of the root normally names leaf 2,
       // which is now reached through its neighbours' links.
       Put32(image, Record(image, l.Node(l.root), 2) + 38, 500);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {
           "catalog unreadable at node 500: it lies beyond the 22 nodes of the file (index node " +
           N(l.root) + " points to it)"};
     },
     8, 0},
    {"an index record points to a free node",
     [](const Layout& l, Image& image, SectorSet&) {
       // Node 21 is the last one in the file and inside its bounds, so the range check lets it
       // through. Being free it is all zero, which reads as kind 0, and the kind check is what
       // turns it away.
       Put32(image, Record(image, l.Node(l.root), 2) + 38, 21);
     },
     [](const Layout&) -> std::vector<std::string> {
       return {
           "catalog unreadable at node 21: it is a node of kind 0 (index) where a leaf node "
           "belongs"};
     },
     8, 0},
    {"an index record points to its own node",
     [](const Layout& l, Image& image, SectorSet&) {
       // The root has already been read when its own record 0 leads back to it. Reading a node at
       // most once is what ends such a cycle.
       Put32(image, Record(image, l.Node(l.root), 0) + 38, l.root);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.root) +
               ": it is reached a second time (index node " + N(l.root) + " points to it)"};
     },
     8, 0},
    {"a leaf is unread",
     [](const Layout& l, Image&, SectorSet& unread) { unread.insert(l.Sector(l.leaves[3])); },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[3]) + ": it lies on unread sector " +
               N(l.Sector(l.leaves[3]))};
     },
     7, 1},
    {"a leaf's record offsets are out of order",
     [](const Layout& l, Image& image, SectorSet&) {
       // Record 0 runs from 14 to 102 and record 1 from 102 to 156. Swapping the entries at 508
       // and 506 makes record 1 start at 156 and record 2 at 102, so the offsets go down.
       const std::size_t node = l.Node(l.leaves[0]);
       const std::uint32_t first = Get16(image, node + 508);
       Put16(image, node + 508, Get16(image, node + 506));
       Put16(image, node + 506, first);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[0]) +
               ": its record offsets are out of order: " + "record 2 at 102 after record 1 at 156"};
     },
     7, 1},
    {"a leaf's first record starts inside the node descriptor",
     [](const Layout& l, Image& image, SectorSet&) { Put16(image, l.Node(l.leaves[1]) + 510, 10); },
     [](const Layout& l) -> std::vector<std::string> {
       // The descriptor fills bytes 0-13, so 14 is the lowest offset a record can have.
       return {"catalog unreadable at node " + N(l.leaves[1]) +
               ": record 0 starts at 10, inside the node descriptor"};
     },
     6, 1},
    {"a leaf's records run into its offsets table",
     [](const Layout& l, Image& image, SectorSet&) {
       const std::size_t node = l.Node(l.leaves[1]);
       // The entry after the last record's holds the free space offset, where the records end.
       // This leaf has 2 records, so that entry is at 510 - 2 * 2 = 506, which is also where the
       // table begins; an end of 508 lies inside the table.
       Put16(image, node + 510 - 2 * Get16(image, node + 10), 508);
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[1]) +
               ": its records run to 508, into the offsets table at 506"};
     },
     6, 1},
    {"a leaf counts more records than fit",
     [](const Layout& l, Image& image, SectorSet&) { Put16(image, l.Node(l.leaves[1]) + 10, 300); },
     [](const Layout& l) -> std::vector<std::string> {
       // 300 records would need 301 offsets, or 602 bytes, more than the whole node of 512.
       return {"catalog unreadable at node " + N(l.leaves[1]) +
               ": its 300 records leave no room for their offsets"};
     },
     6, 1},
    {"a key length beyond its record",
     [](const Layout& l, Image& image, SectorSet&) {
       image[Record(image, l.Node(l.leaves[0]), 0)] = 200;
     },
     [](const Layout& l) -> std::vector<std::string> {
       // The length 200 breaks two limits, the record's 88 bytes and the tree's maximum of 37. The
       // text expected here pins down that the record's bound is tested first.
       return {"catalog unreadable at node " + N(l.leaves[0]) +
               ": record 0: its key length 200 runs past the record's 88 bytes"};
     },
     7, 1},
    {"a key length beyond the tree's maximum",
     [](const Layout& l, Image& image, SectorSet&) {
       // 40 fits easily in the record's 88 bytes, so this case reaches the maximum that the header
       // node gives.
       image[Record(image, l.Node(l.leaves[0]), 0)] = 40;
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[0]) +
               ": record 0: its key length 40 is beyond the tree's maximum of 37"};
     },
     7, 1},
    {"a name longer than its key",
     [](const Layout& l, Image& image, SectorSet&) {
       // Byte 6 of the record is the name's length byte, after the key length, a reserved byte and
       // the parent ID. 30 is within the limit of 31, so the case gets past that check; but 6 + 30
       // = 36 is more than the key's 17 bytes, which hold the 11 of "Sample Disk".
       image[Record(image, l.Node(l.leaves[0]), 0) + 6] = 30;
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[0]) +
               ": record 0: its name of 30 bytes runs past its key"};
     },
     7, 1},
    {"an unknown record type",
     [](const Layout& l, Image& image, SectorSet&) {
       const std::size_t record = Record(image, l.Node(l.leaves[0]), 0);
       // Data starts at the next even offset after the key: for this key of 17 bytes, (1 + 17 + 1)
       // & ~1 = 18. Its first byte is the record type.
       image[record + ((1 + image[record] + 1) & ~1)] = 9;
     },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[0]) +
               ": record 0: its record type 9 is unknown"};
     },
     7, 1},
    {"a leaf of the wrong kind",
     [](const Layout& l, Image& image, SectorSet&) { image[l.Node(l.leaves[2]) + 8] = 0; },
     [](const Layout& l) -> std::vector<std::string> {
       // Byte 8 is the kind, -1 in a leaf. The records inside are intact, but the leaf is dropped
       // as a whole, and three files go with it.
       return {"catalog unreadable at node " + N(l.leaves[2]) +
               ": it is a node of kind 0 (index) where a leaf node belongs"};
     },
     5, 1},
    {"a leaf of the wrong height",
     [](const Layout& l, Image& image, SectorSet&) { image[l.Node(l.leaves[2]) + 9] = 2; },
     [](const Layout& l) -> std::vector<std::string> {
       return {"catalog unreadable at node " + N(l.leaves[2]) +
               ": its height is 2 where 1 belongs"};
     },
     5, 1},
    {"a header with another node size: the leaf chain is rebuilt",
     [](const Layout& l, Image& image, SectorSet&) { Put16(image, l.Node(0) + 14 + 18, 1024); },
     [](const Layout&) -> std::vector<std::string> {
       // A header that fails one check is not used at all, not even for its first leaf, so the
       // chain has to be rebuilt from the leaves' own links.
       return {"catalog unreadable at node 0: its node size is 1024, not 512", kRebuilt};
     },
     8, 0},
    {"a header whose depth and root disagree: the leaf chain is rebuilt",
     [](const Layout& l, Image& image, SectorSet&) { Put16(image, l.Node(0) + 14, 0); },
     [](const Layout& l) -> std::vector<std::string> {
       // Depth 0 stands for an empty tree, whose root must be 0, but the root field still names a
       // node.
       return {"catalog unreadable at node 0: its depth 0 and root node " + N(l.root) + " disagree",
               kRebuilt};
     },
     8, 0},
    {"the catalog's extent reaches beyond the volume: no leaves to rebuild from",
     [](const Layout&, Image& image, SectorSet&) { Put16(image, 1024 + 150, 2860); },
     [](const Layout&) -> std::vector<std::string> {
       // The damage moves the start of the catalog's first extent, at byte 150 of the master
       // directory block, to block 2860. The volume has 2874 blocks, so the 22 nodes no longer fit
       // behind it. Node 0 is now looked for in blocks that hold no tree, and no leaf turns up to
       // rebuild from.
       return {
           "catalog unreadable at node 0: it is a node of kind 0 (index) where a header node "
           "belongs",
           "catalog leaf chain not rebuilt without its header node: no leaf nodes that link to "
           "each other both ways"};
     },
     0, 1},
    {"the extents tree's root is a free node",
     [](const Layout& l, Image& image, SectorSet&) {
       // The header record of the extents tree, past the descriptor of its node 0. Depth 1 means
       // that the root is itself a leaf, and node 1 is a free node of zeros. The catalog is
       // untouched, so all 8 files stay listed.
       const std::size_t header = l.extents * std::size_t{512} + 14;
       Put16(image, header, 1);
       Put32(image, header + 2, 1);
     },
     [](const Layout&) -> std::vector<std::string> {
       return {
           "extents tree unreadable at node 1: it is a node of kind 0 (index) where a leaf node "
           "belongs"};
     },
     8, 0},
};

// Makes the sample volume once for the suite and shares it among the tests. They must damage a
// copy of its image, or later tests would start from a broken volume.
class CorruptionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maker_ = new test::VolumeMaker;
    sample_ = new test::SampleVolume(test::MakeSampleVolume(*maker_));
  }
  static void TearDownTestSuite() {
    delete sample_;
    delete maker_;
  }
  static test::VolumeMaker* maker_;
  static test::SampleVolume* sample_;
};
test::VolumeMaker* CorruptionTest::maker_ = nullptr;
test::SampleVolume* CorruptionTest::sample_ = nullptr;

TEST_F(CorruptionTest, EachDamageIsSaidPreciselyAndTheRestIsKept) {
  ASSERT_FALSE(HasFailure());
  const Layout layout = test::LocateVolume(sample_->image);
  // The cases index leaves 0 to 4 directly, so a sample with another number of leaves has to stop
  // the test here.
  ASSERT_EQ(layout.leaves.size(), 5u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Image image = sample_->image;
    SectorSet unread;
    c.damage(layout, image, unread);
    // Overwrites the sectors marked unread, so that a walk that looked at one would find junk
    // instead of the good data and give another result.
    for (const std::uint32_t sector : unread) std::fill_n(image.begin() + sector * 512, 512, '?');
    const ParsedVolume parsed = ParseVolume(image, unread);
    // An assertion that fails here ends the whole test, so the cases after this one don't run; the
    // trace above names the case.
    ASSERT_TRUE(parsed.volume) << parsed.error;
    std::vector<std::string> problems;
    for (const TreeProblem& problem : parsed.volume->problems) problems.push_back(problem.text);
    EXPECT_EQ(problems, c.problems(layout));
    const std::size_t files = static_cast<std::size_t>(
        std::count_if(parsed.volume->entries.begin(), parsed.volume->entries.end(),
                      [](const CatalogEntry& e) { return e.kind == CatalogEntry::Kind::kFile; }));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(parsed.volume->catalog_gaps.size(), c.gaps);
    // The report can always be made.
    EXPECT_FALSE(DamageReport(*parsed.volume, unread).empty());
  }
}

// The paths as a set, for comparing two parses whatever the order of their entries. A set hides
// duplicates, so a test that cares about them must compare the number of entries as well.
std::set<std::string> FilePaths(const Volume& volume) {
  std::set<std::string> paths;
  for (const CatalogEntry& entry : volume.entries) {
    if (entry.kind == CatalogEntry::Kind::kFile) paths.insert(entry.path);
  }
  return paths;
}

// Without the header node the chain is rebuilt from the leaves that link to
// each other both ways. A freed node that kept a stale copy of a leaf (here
// of the lost third one) links to the leaves around it, which no longer
// link back to it: its records never come back as files.
TEST_F(CorruptionTest, TheChainRebuiltWithoutItsHeaderLeavesAStaleNodeOut) {
  ASSERT_FALSE(HasFailure());
  const Layout layout = test::LocateVolume(sample_->image);
  ASSERT_EQ(layout.leaves.size(), 5u);
  constexpr std::uint32_t kFreeNode = 20;
  Image image = sample_->image;
  // Makes sure that the node really is empty; otherwise the copy below would overwrite a part of
  // the tree in use.
  ASSERT_TRUE(std::all_of(image.begin() + layout.Node(kFreeNode),
                          image.begin() + layout.Node(kFreeNode + 1),
                          [](std::uint8_t b) { return b == 0; }));
  // The copy brings along the links of leaf 2, so node 20 names leaves 1 and 3 as its neighbours.
  // Those two still name leaf 2, not node 20, and that missing answer is what keeps the stale
  // records out.
  std::copy_n(image.begin() + layout.Node(layout.leaves[2]), 512,
              image.begin() + layout.Node(kFreeNode));

  // What the walk gives with only that leaf lost, the header read.
  SectorSet leaf_only = {layout.Sector(layout.leaves[2])};
  // Taken after the stale copy was planted, so both parses see the same node 20 and differ only in
  // whether the header could be read.
  Image leaf_lost = image;
  std::fill_n(leaf_lost.begin() + layout.Node(layout.leaves[2]), 512, '?');
  const ParsedVolume expected = ParseVolume(leaf_lost, leaf_only);
  ASSERT_TRUE(expected.volume);
  // Losing the leaf must cost some files, or the comparison below would hold even if the stale
  // copy had been used.
  ASSERT_LT(FilePaths(*expected.volume).size(), 8u);

  SectorSet unread = {layout.Sector(0), layout.Sector(layout.leaves[2])};
  for (const std::uint32_t sector : unread) std::fill_n(image.begin() + sector * 512, 512, '?');
  const ParsedVolume parsed = ParseVolume(image, unread);
  ASSERT_TRUE(parsed.volume) << parsed.error;
  EXPECT_EQ(FilePaths(*parsed.volume), FilePaths(*expected.volume));
  // Catches records that came back twice, which the sets of paths can't show, and lost or extra
  // folders.
  EXPECT_EQ(parsed.volume->entries.size(), expected.volume->entries.size());
  std::vector<std::string> problems;
  for (const TreeProblem& problem : parsed.volume->problems) problems.push_back(problem.text);
  // The four leaves left are 0 with 1 and 3 with 4. Both pieces end at the lost leaf 2, which puts
  // them on either side of the same gap.
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "catalog unreadable at node 0: it lies on unread sector " + N(layout.Sector(0)),
                "catalog leaf chain rebuilt without its header node: 4 leaf nodes that link to "
                "each other both ways, in 2 pieces"}));
  // One gap, where the lost leaf was: between the two pieces.
  ASSERT_EQ(parsed.volume->catalog_gaps.size(), 1u);
  EXPECT_EQ(parsed.volume->catalog_gaps[0].nodes, std::vector<std::uint32_t>{layout.leaves[2]});
  EXPECT_EQ(parsed.volume->catalog_gaps[0].after.value().name,
            expected.volume->catalog_gaps.at(0).after.value().name);
  EXPECT_EQ(parsed.volume->catalog_gaps[0].before.value().name,
            expected.volume->catalog_gaps.at(0).before.value().name);
}

// A catalog of 90 files: with its root index node and one leaf lost, the
// leaves before that leaf come from the chain forward from the first leaf,
// those after it back from the last; only the lost leaf's files are gone.
TEST(CatalogRecoveryTest, ALostRootAndLeafLoseOnlyThatLeafsFiles) {
  test::VolumeMaker maker;
  maker.Format("many.img", "Many");
  // The names run from file100 to file189. With three digits throughout, their order by name is
  // also their order by number.
  for (int i = 0; i < 90; ++i) maker.CopyIn(":file" + std::to_string(100 + i), "x");
  maker.Unmount();
  const Image whole = maker.Image("many.img");
  ASSERT_FALSE(testing::Test::HasFailure());
  const Layout layout = test::LocateVolume(whole);
  const ParsedVolume intact = ParseVolume(whole, {});
  ASSERT_TRUE(intact.volume);
  ASSERT_EQ(FilePaths(*intact.volume).size(), 90u);

  // The root's children are leaves (depth 2) or index nodes; either way
  // the leaf at the header's first leaf + 2 along the chain is a middle one.
  std::uint32_t leaf = Get16(whole, layout.Node(0) + 14 + 10 + 2);
  // Two forward links on from the first leaf is the third one, so there are leaves to find on both
  // sides of it.
  for (int step = 0; step < 2; ++step) leaf = Get16(whole, layout.Node(leaf) + 2);
  // Damages a fresh copy at every call, so the two parses below don't affect each other.
  const auto lose = [&](const SectorSet& unread) {
    Image image = whole;
    for (const std::uint32_t sector : unread) std::fill_n(image.begin() + sector * 512, 512, '?');
    return ParseVolume(image, unread);
  };
  const ParsedVolume leaf_lost = lose({layout.Sector(leaf)});
  const ParsedVolume both_lost = lose({layout.Sector(leaf), layout.Sector(layout.root)});
  ASSERT_TRUE(leaf_lost.volume && both_lost.volume);
  const std::size_t found = FilePaths(*both_lost.volume).size();
  // A record for one of these names takes 14 bytes of key, 102 of data and 2 for its offset, 118
  // in all. The 496 bytes a node has left after its descriptor and final offset hold at most 4 of
  // them, so one lost leaf leaves at least 86 files.
  EXPECT_GT(found, 80u);
  EXPECT_LT(found, 90u);
  // With the root gone too, the result must equal that of losing the leaf alone: the chain makes
  // up for the index completely.
  EXPECT_EQ(FilePaths(*both_lost.volume), FilePaths(*leaf_lost.volume));
  ASSERT_EQ(both_lost.volume->catalog_gaps.size(), 1u);
  EXPECT_EQ(both_lost.volume->catalog_gaps[0].after.value().name,
            leaf_lost.volume->catalog_gaps.at(0).after.value().name);
  EXPECT_EQ(both_lost.volume->catalog_gaps[0].before.value().name,
            leaf_lost.volume->catalog_gaps.at(0).before.value().name);
}

// A file record that claims more than its blocks hold, and one whose
// extent runs off the end of the volume: their bytes beyond have no place.
TEST_F(CorruptionTest, ForksWithBadLengthsOrExtentsAreUnplaced) {
  ASSERT_FALSE(HasFailure());
  const Layout layout = test::LocateVolume(sample_->image);
  Image image = sample_->image;
  // The file records of Even and Odd, found by their keys in the leaves.
  auto data_of = [&](const std::string& name) -> std::size_t {
    // The length 4 is given because the text contains zero bytes, and a plain C string would end
    // at the first. These are the parent ID 2, the root folder, followed by the name's length byte
    // and the name.
    const std::string key =
        std::string("\x00\x00\x00\x02", 4) + static_cast<char>(name.size()) + name;
    for (const std::uint32_t leaf : layout.leaves) {
      const std::size_t node = layout.Node(leaf);
      for (std::uint32_t i = 0; i < Get16(image, node + 10); ++i) {
        const std::size_t record = Record(image, node, i);
        // Starts 2 bytes into the record, past the key length and the reserved byte, where the
        // parent ID begins.
        if (std::equal(key.begin(), key.end(), image.begin() + record + 2)) {
          // Rounding up to even works whether or not the key length counts a pad byte: for "Even"
          // a length of 10 or 11 gives 12 either way.
          return record + ((1 + image[record] + 1) & ~1);
        }
      }
    }
    ADD_FAILURE() << name << " not found";
    return 0;
  };
  const std::size_t even = data_of("Even");
  const std::size_t odd = data_of("Odd");
  // Stops before the writes below if a name was not found, since data_of then returned 0 and they
  // would land near the start of the image.
  ASSERT_FALSE(HasFailure());
  // The block still holds bytes 0-511, so only 512-4999 have no place.
  Put32(image, even + 26, 5000);  // logical length beyond the 512 of its block
  // Blocks are numbered from 0, so the last of the 2874 is 2873. The fork's one extent lies wholly
  // outside, and all its 511 bytes are unplaced.
  Put16(image, odd + 74, 2874);   // first extent: the block after the last
  const ParsedVolume parsed = ParseVolume(image, {});
  ASSERT_TRUE(parsed.volume);
  const std::vector<std::string> report = DamageReport(*parsed.volume, {});
  EXPECT_EQ(report, (std::vector<std::string>{
                        "unplaced: data fork bytes 512-4999 of Sample Disk:Even",
                        "unplaced: data fork bytes 0-510 of Sample Disk:Odd",
                        "intact files: 6 of 8",
                    }));
  for (const CatalogEntry& entry : parsed.volume->entries) {
    if (entry.path == "Sample Disk:Even") {
      EXPECT_EQ(entry.data.fault, "its logical length 5000 is beyond its physical length 512");
    }
    if (entry.path == "Sample Disk:Odd") {
      EXPECT_EQ(entry.data.fault,
                "its extent at block 2874, 1 long, reaches beyond the volume's "
                "2874 allocation blocks");
    }
  }
}

}  // namespace
}  // namespace hfs
