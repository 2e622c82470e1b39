/*
 * Checks the checksum against fixed values, a second implementation and its own result in pieces,
 * then compares header bytes with a hand-built copy. Test disks come from NumberedSectors, built
 * here, or from the shared PatternDisk helper.
 */
#include "images/diskcopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/container.h"
#include "tests/support/files.h"

namespace images {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays the words out high byte first, the order in which DiskCopyChecksum pairs bytes.
Bytes Words(std::initializer_list<std::uint16_t> words) {
  Bytes bytes;
  for (const std::uint16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word));
  }
  return bytes;
}

// Sector s of 2880 holds the 16-bit value s, 256 times.
Bytes NumberedSectors() {
  Bytes disk;
  // The last value is 2879, 0x0B3F, so both bytes of the word vary over the disk.
  for (std::uint16_t sector = 0; sector < 2880; ++sector) {
    for (int i = 0; i < 256; ++i) {
      disk.push_back(static_cast<std::uint8_t>(sector >> 8));
      disk.push_back(static_cast<std::uint8_t>(sector));
    }
  }
  return disk;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A sum of 0 stays 0 through zero words, so an empty span and a blank disk give the same value.
TEST(DiskCopyTest, ChecksumMatchesTheKnownValues) {
  const struct {
    const char* what;
    Bytes data;
    std::uint32_t checksum;
  } cases[] = {
      {"nothing", {}, 0},
      {"0001", Words({0x0001}), 0x80000000},
      {"0001 0002", Words({0x0001, 0x0002}), 0x40000001},
      {"512 x FF", Bytes(512, 0xFF), 0xFFF9FFFD},
      {"an all-zero disk", Bytes(drives::kDiskBytes, 0), 0},
      {"numbered sectors", NumberedSectors(), 0xFFFF5738},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskCopyChecksum(c.data), c.checksum) << c.what;
  }
}

// The checksum reckoned another way: the sum kept in 64 bits, cut to 32 by
// a remainder and rotated by hand.
std::uint32_t WideChecksum(const Bytes& data) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    // Bytes are read in pairs, so the data must have an even length. The remainder drops the carry
    // as 32-bit addition does.
    sum = (sum + data[i] * 256u + data[i + 1]) % 0x100000000ull;
    // The sum is below 2^32 here, so bit 0 moves to bit 31 and nothing higher is set.
    sum = (sum >> 1) | ((sum & 1) << 31);
  }
  return static_cast<std::uint32_t>(sum);
}

TEST(DiskCopyTest, ChecksumOfAVariedDiskAgreesWithASecondReckoning) {
  const Bytes disk = AsBytes(testing_support::PatternDisk(7));
  EXPECT_EQ(DiskCopyChecksum(disk), WideChecksum(disk));
}

TEST(DiskCopyTest, ChecksumInEvenPiecesIsTheChecksumOfTheWhole) {
  const Bytes disk = AsBytes(testing_support::PatternDisk(3));
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < disk.size(); at += drives::kTrackSideSize) {
    // Each piece has an even length, so no word is split or padded, and the running sum carries
    // over.
    sum = DiskCopyChecksum(std::span(disk).subspan(at, drives::kTrackSideSize), sum);
  }
  EXPECT_EQ(sum, DiskCopyChecksum(disk));
}

TEST(DiskCopyTest, AnOddLastByteCountsAsTheHighByteOfAWord) {
  EXPECT_EQ(DiskCopyChecksum(Bytes{0x12, 0x34, 0x56}),
            DiskCopyChecksum(Bytes{0x12, 0x34, 0x56, 0x00}));
}

TEST(DiskCopyTest, HeaderDescribesA1440kMfmDisk) {
  const auto header = DiskCopyHeader("Games \xA5", 0x12345678);
  const Bytes expected = [] {
    Bytes bytes{7, 'G', 'a', 'm', 'e', 's', ' ', 0xA5};
    bytes.resize(64, 0);
    // 0x00168000 is 1474560, the data size; these 20 bytes bring the header to 84.
    const Bytes rest = {0x00, 0x16, 0x80, 0x00, 0, 0, 0, 0, 0x12, 0x34,
                        0x56, 0x78, 0,    0,    0, 0, 3, 2, 1,    0};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  }();
  EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
}

TEST(DiskCopyTest, HeaderKeepsAtMost63BytesOfTheName) {
  // The name's bytes end at offset 63; a 64th would fall on the data size at offset 64.
  const std::string name(70, 'n');
  const auto header = DiskCopyHeader(name, 0);
  EXPECT_EQ(header[0], 63);
  EXPECT_EQ(std::string(header.begin() + 1, header.begin() + 64), name.substr(0, 63));
  EXPECT_EQ(DiskCopyHeader("", 0)[0], 0);
}

}  // namespace
}  // namespace images
