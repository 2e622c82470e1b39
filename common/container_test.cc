/*
 * Checks the fixed bytes that stand before and after a raw disk image, Header and Tail, against
 * values worked out or written out here. The header's checksum is recomputed bit by bit, and
 * multi-byte fields are read most significant byte first. Together the tests tie the stored
 * lengths to the layout, so a changed byte or size shows up as a mismatch.
 */
#include "common/container.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

// Starts from 0 and takes the high bit first: each byte enters at the top of the register, and a 1
// shifted out folds in the polynomial 0x1021.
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
  // Each byte is widened before its shift, as 0xAC << 24 would not fit a signed int.
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

TEST(ContainerTest, MacBinaryHeaderCrcIsTheXmodemCrcOfItsFirst124Bytes) {
  const std::uint16_t crc = Crc16Xmodem(Header.data(), 124);
  EXPECT_EQ(crc, 0x89C4);
  EXPECT_EQ(Header[124], crc >> 8);
  EXPECT_EQ(Header[125], crc & 0xFF);
}

TEST(ContainerTest, HeaderFieldsDescribeOneHdDiskImage) {
  // The name length is the name's own: no NUL ends the name, as strict
  // MacBinary readers demand; the rest of the 63-byte field is zero.
  EXPECT_EQ(Header[1], 13);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Header[2]), 13), "FakeMac.image");
  for (std::size_t i = 15; i < 65; ++i) EXPECT_EQ(Header[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Header[65]), 8), "dImgdCpy");
  EXPECT_EQ(BigEndian32(&Header[83]), 1474644u);  // data fork: DiskCopy header + disk
  EXPECT_EQ(BigEndian32(&Header[87]), 359u);      // resource fork
  EXPECT_EQ(BigEndian32(&Header[91]), 0xACEFA804u);
  EXPECT_EQ(BigEndian32(&Header[95]), 0xACEFA807u);
  EXPECT_EQ(Header[122], 0x81);
  EXPECT_EQ(Header[123], 0x81);
  EXPECT_EQ(Header[128], 6);
  // The DiskCopy header begins at 128, straight after the MacBinary one, so this is its offset 64.
  EXPECT_EQ(BigEndian32(&Header[192]), kRawImageSize);
  EXPECT_EQ(BigEndian32(&Header[200]), 0xA4706CA6u);
  EXPECT_EQ(Header[208], 3);
  EXPECT_EQ(Header[209], 2);
  EXPECT_EQ(Header[210], 1);
  EXPECT_EQ(Header[211], 0);
}

// The 44 bytes fill up the data fork's last block; the 359-byte resource fork follows and ends at
// 403, where the second padding starts. Inside the fork, data at 256 with length 53 ends at 309,
// and the map's 50 bytes end at 359.
TEST(ContainerTest, TailPadsBothForksToWholeBlocks) {
  EXPECT_EQ((84 + kRawImageSize + 44) % 128, 0u);
  for (std::size_t i = 0; i < 44; ++i) EXPECT_EQ(Tail[i], 0xF6) << i;
  for (std::size_t i = 403; i < kTailSize; ++i) EXPECT_EQ(Tail[i], 0xF6) << i;
  const std::uint8_t* fork = &Tail[44];
  EXPECT_EQ(BigEndian32(fork + 0), 256u);
  EXPECT_EQ(BigEndian32(fork + 4), 309u);
  EXPECT_EQ(BigEndian32(fork + 8), 53u);
  EXPECT_EQ(BigEndian32(fork + 12), 50u);
  EXPECT_EQ(BigEndian32(fork + 256), 49u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fork + 260), 41),
            "04.2, tag chksum= None, data chksum= None");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fork + 339), 4), "dCpy");
  EXPECT_EQ(BigEndian32(fork + 355), 0x07E24018u);
  EXPECT_EQ(kContainerSize, 1475200u);
}

}  // namespace
}  // namespace common
