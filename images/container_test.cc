#include "images/container.h"

#include <gtest/gtest.h>

#include <string>

namespace images {
namespace {

std::uint16_t Crc16Xmodem(const std::uint8_t* data, std::size_t size) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

TEST(ContainerTest, MacBinaryHeaderCrcIsTheXmodemCrcOfItsFirst124Bytes) {
  const std::uint16_t crc = Crc16Xmodem(Header.data(), 124);
  EXPECT_EQ(crc, 0x89C4);
  EXPECT_EQ(Header[124], crc >> 8);
  EXPECT_EQ(Header[125], crc & 0xFF);
}

std::size_t WholeBlocks(std::size_t size) { return (size + 127) / 128 * 128; }

// A MacBinary II reader takes the name by its length byte and the two forks
// by their lengths, each fork padded to whole 128-byte blocks: the header's
// fields must describe the bytes that the container then holds.
TEST(ContainerTest, TheMacBinaryHeaderDescribesTheFileAroundTheDisk) {
  const std::size_t name_length = Header[1];
  ASSERT_GE(name_length, 1u);
  ASSERT_LE(name_length, 63u);
  const std::string name(reinterpret_cast<const char*>(&Header[2]), name_length);
  EXPECT_EQ(name.find('\0'), std::string::npos) << "strict readers refuse a NUL in the name";
  for (std::size_t i = 2 + name_length; i < 65; ++i) EXPECT_EQ(Header[i], 0) << i;

  // The data fork is the DiskCopy image: its header, then the disk.
  const std::uint32_t data_fork = BigEndian32(&Header[83]);
  const std::uint32_t resource_fork = BigEndian32(&Header[87]);
  EXPECT_EQ(data_fork, kHeaderSize - 128 + drives::kDiskBytes);
  // The tail is the rest of the data fork's last block, the resource fork
  // and the rest of its last block: the file ends where the forks do.
  EXPECT_EQ(128 + WholeBlocks(data_fork) + WholeBlocks(resource_fork), kContainerSize);
  const std::size_t data_fill = WholeBlocks(data_fork) - data_fork;
  EXPECT_EQ(kTailSize, data_fill + WholeBlocks(resource_fork));
}

// The resource fork's header and map lie inside the fork, one after the
// other, as a resource reader walks them.
TEST(ContainerTest, TheResourceForkHoldsItsOwnDataAndMap) {
  const std::uint32_t resource_fork = BigEndian32(&Header[87]);
  const std::size_t data_fill = WholeBlocks(BigEndian32(&Header[83])) - BigEndian32(&Header[83]);
  const std::uint8_t* fork = &Tail[data_fill];
  const std::uint32_t data_offset = BigEndian32(fork + 0);
  const std::uint32_t map_offset = BigEndian32(fork + 4);
  const std::uint32_t data_length = BigEndian32(fork + 8);
  const std::uint32_t map_length = BigEndian32(fork + 12);
  EXPECT_EQ(data_offset + data_length, map_offset);
  EXPECT_EQ(map_offset + map_length, resource_fork);
  // Its one resource (a length, then the bytes) fills the data area.
  EXPECT_EQ(4 + BigEndian32(fork + data_offset), data_length);
}

// A DiskCopy 4.2 reader checks the sizes against the disk format and the
// private word; the tag checksum of a disk without tags is zero.
TEST(ContainerTest, TheDiskCopyHeaderDescribesOneHdDiskWithoutTags) {
  const std::uint8_t* diskcopy = &Header[128];
  EXPECT_EQ(BigEndian32(diskcopy + 64), drives::kDiskBytes);
  EXPECT_EQ(BigEndian32(diskcopy + 68), 0u) << "tag size";
  EXPECT_EQ(BigEndian32(diskcopy + 76), 0u) << "tag checksum";
  EXPECT_EQ(diskcopy[80], 3) << "disk format 1440K";
  EXPECT_EQ(diskcopy[82], 0x01);
  EXPECT_EQ(diskcopy[83], 0x00);
}

}  // namespace
}  // namespace images
