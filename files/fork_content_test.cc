#include "files/fork_content.h"

#include <gtest/gtest.h>

namespace files {
namespace {

TEST(ReadFork, GivesTheBytesOfItsExtentsAndTheRangesNotRead) {
  std::vector<std::uint8_t> volume(8 * 512);
  for (std::size_t i = 0; i < volume.size(); ++i) volume[i] = static_cast<std::uint8_t>(i / 512);
  volumes::ForkPlace place;
  place.length = 1800;
  place.extents = {{3 * 512, 1024}, {6 * 512, 776}};
  const ForkContent read = ReadFork(volume, place, {});
  ASSERT_EQ(read.bytes.size(), 1800u);
  EXPECT_EQ(read.bytes[0], 3);
  EXPECT_EQ(read.bytes[1023], 4);
  EXPECT_EQ(read.bytes[1024], 6);
  EXPECT_EQ(read.bytes[1799], 7);
  EXPECT_TRUE(read.unread.empty());

  // Sector 4 unread, and sector 7 too: the fork's ranges of them.
  const ForkContent damaged = ReadFork(volume, place, {4, 7});
  EXPECT_EQ(RangesText(damaged.unread), "512-1023, 1536-1799");
  EXPECT_EQ(damaged.bytes[600], 4);  // the image's bytes are kept

  // Extents past the image's end, or too few for the length.
  volumes::ForkPlace beyond;
  beyond.length = 1000;
  beyond.extents = {{7 * 512 + 256, 600}};
  EXPECT_EQ(RangesText(ReadFork(volume, beyond, {}).unread), "256-999");
}

}  // namespace
}  // namespace files
