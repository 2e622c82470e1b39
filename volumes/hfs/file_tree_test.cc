/*
 * Checks ToFileTree on a sample volume whose files are known beforehand. The image is parsed,
 * turned into a tree and searched by joined path. Fork contents are compared as bytes read back
 * through the tree's extents, so the test doesn't depend on which blocks a file was given.
 */
#include "volumes/hfs/file_tree.h"

#include <gtest/gtest.h>

#include <map>

#include "volumes/hfs/test_volumes.h"

namespace hfs {
namespace {

std::string Joined(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& name : path) text += (text.empty() ? "" : ":") + name;
  return text;
}

// The sample volume's tree: every file by its path with its forks placed
// where their bytes are, type and creator in the Finder info, dates set.
TEST(ToFileTree, HoldsEveryEntryWithItsForksInfoAndDates) {
  test::VolumeMaker maker;
  const test::SampleVolume sample = test::MakeSampleVolume(maker);
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  // Stops here on failure, since the volume is dereferenced next.
  ASSERT_TRUE(parsed.volume) << parsed.error;
  const volumes::FileTree tree = ToFileTree(*parsed.volume);
  EXPECT_EQ(tree.file_system, "HFS");
  EXPECT_EQ(tree.volume_name, "Sample Disk");
  EXPECT_EQ(tree.size, sample.image.size());
  ASSERT_FALSE(tree.entries.empty());
  EXPECT_EQ(Joined(tree.entries[0].path), "Sample Disk");
  EXPECT_EQ(tree.entries[0].kind, volumes::FileEntry::Kind::kFolder);

  std::map<std::string, const volumes::FileEntry*> by_path;
  // The pointers stay valid because the tree is const and outlives the map.
  for (const volumes::FileEntry& entry : tree.entries) by_path[Joined(entry.path)] = &entry;
  ASSERT_TRUE(by_path.contains("Sample Disk:Docs:Empty Folder"));
  const auto fork_bytes = [&](const volumes::ForkPlace& place) {
    std::string bytes;
    for (const volumes::ByteExtent& extent : place.extents) {
      // Extent offsets count from the start of the image, so they index it directly.
      bytes.append(reinterpret_cast<const char*>(sample.image.data()) + extent.offset,
                   extent.length);
    }
    return bytes;
  };
  for (const test::SampleFile& file : sample.files) {
    SCOPED_TRACE(file.path);
    // Must come before the lookup below: operator[] would add a null pointer for a missing path.
    ASSERT_TRUE(by_path.contains(file.path));
    const volumes::FileEntry& entry = *by_path[file.path];
    EXPECT_TRUE(entry.path_complete);
    EXPECT_TRUE(entry.data.complete);
    EXPECT_EQ(fork_bytes(entry.data), file.data);
    EXPECT_EQ(fork_bytes(entry.resource), file.resource);
    EXPECT_NE(entry.created, 0u);
    EXPECT_NE(entry.modified, 0u);
  }
  const volumes::FileEntry& both = *by_path["Sample Disk:Docs:Both"];
  // The first eight bytes hold the four-byte type, then the four-byte creator.
  EXPECT_EQ(std::string(both.finder_info.begin(), both.finder_info.begin() + 8), "TEXTttxt");
}

}  // namespace
}  // namespace hfs
