#include "files/fork_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/files.h"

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

// A million unread sectors in one run under a fork are one range of it,
// held as one whatever the fork's size.
TEST(UnreadRanges, ARunOfAMillionSectorsIsOneRange) {
  const std::uint64_t sectors = 1'000'000;
  volumes::ForkPlace place;
  place.length = sectors * 512 + 1000;
  place.extents = {{512, sectors * 512 + 1000}};
  hfs::SectorSet unread;
  unread.InsertRun(0, sectors + 1);
  const std::vector<ByteRange> ranges = UnreadRanges((sectors + 10) * 512, place, unread);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(RangesText(ranges), "0-511999999");
}

// A volume that counts what is asked of it: extraction's memory is the
// piece it reads, whatever the fork's size.
class CountingReader final : public VolumeReader {
 public:
  explicit CountingReader(std::uint64_t size) : size_(size) {}
  std::uint64_t size() const override { return size_; }
  common::Result<std::size_t> Read(std::uint64_t offset,
                                   std::span<std::uint8_t> out) const override {
    largest = std::max(largest, out.size());
    const std::size_t count =
        offset >= size_
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((offset + i) / 512);
    return count;
  }
  mutable std::size_t largest = 0;

 private:
  std::uint64_t size_;
};

TEST(StreamFork, NeverAsksForMoreThanItsPieceAndGivesEveryByteInOrder) {
  const std::uint64_t volume_size = std::uint64_t{2} << 30;  // 2 GiB, never held
  const CountingReader volume(volume_size);
  volumes::ForkPlace place;
  place.length = (5 << 20) + 700;
  place.extents = {{512 * 1000, 3 << 20}, {volume_size - (1 << 20), (2 << 20) + 700}};
  std::vector<std::uint8_t> buffer(kForkPiece);
  std::uint64_t at = 0, wrong = 0, largest_piece = 0;
  const std::string fault =
      StreamFork(volume, place, buffer, [&](std::span<const std::uint8_t> piece) {
        largest_piece = std::max<std::uint64_t>(largest_piece, piece.size());
        for (const std::uint8_t byte : piece) {
          // The second extent runs 1 MiB + 700 bytes past the volume's end: zeros.
          const std::uint64_t offset =
              at < (3 << 20) ? 512 * 1000 + at : volume_size - (1 << 20) + (at - (3 << 20));
          const std::uint8_t expected =
              offset < volume_size ? static_cast<std::uint8_t>(offset / 512) : 0;
          wrong += byte != expected;
          ++at;
        }
        return true;
      });
  EXPECT_EQ(fault, "");
  EXPECT_EQ(at, place.length);
  EXPECT_EQ(wrong, 0u);
  EXPECT_LE(volume.largest, kForkPiece);
  EXPECT_LE(largest_piece, kForkPiece);
  EXPECT_EQ(RangesText(UnreadRanges(volume_size, place, {})), "4194304-5243579");
}

// A fork far longer than its extents: at the end of a regular file, the
// zeros past them are the file's length (what follows lands after them);
// over bytes the file holds already, they are written.
TEST(CopyFork, ZerosPastTheExtentsAtAFilesEndAndOverItsBytes) {
  std::vector<std::uint8_t> volume(4 * 512);
  for (std::size_t i = 0; i < volume.size(); ++i)
    volume[i] = static_cast<std::uint8_t>(1 + i / 512);
  volumes::ForkPlace place;
  place.length = (std::uint64_t{8} << 20) + 100;  // 8 MiB declared, 700 bytes placed
  place.extents = {{512, 700}};
  const std::string fork = std::string(volume.begin() + 512, volume.begin() + 1212);
  std::vector<std::uint8_t> buffer(kForkPiece);
  static constexpr int kNoPipe[2] = {-1, -1};
  const testing_support::TempDir dir;

  int fd = ::open((dir / "end").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "head", 4), 4);
  EXPECT_EQ(CopyFork(*MemoryReader(volume), place, fd, buffer, kNoPipe).reason, "");
  ASSERT_EQ(::write(fd, "tail", 4), 4);
  ::close(fd);
  const std::string file = testing_support::ReadFile(dir / "end");
  ASSERT_EQ(file.size(), 4 + place.length + 4);
  EXPECT_EQ(file.substr(0, 704), "head" + fork);
  EXPECT_EQ(file.find_first_not_of('\0', 704), file.size() - 4);
  EXPECT_EQ(file.substr(file.size() - 4), "tail");

  place.length = 5000;
  testing_support::WriteFile(dir / "over", std::string(6000, 'x'));
  fd = ::open((dir / "over").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
  EXPECT_EQ(CopyFork(*MemoryReader(volume), place, fd, buffer, kNoPipe).reason, "");
  ::close(fd);
  EXPECT_EQ(testing_support::ReadFile(dir / "over"),
            "xxxx" + fork + std::string(4300, '\0') + std::string(996, 'x'));
}

}  // namespace
}  // namespace files
