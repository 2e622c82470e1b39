/*
 * Checks the CRC, the header, the name rules and the fork padding, each against fixed values. One
 * header is compared whole with known bytes, which covers the fields that stay zero. Another is
 * filled with distinct values to show that each lands at its own offset.
 */
#include "images/macbinary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace images {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(MacBinaryTest, CrcIsXmodem) {
  // The digits 1 to 9 are the customary check input for CRCs, and 0x31C3 is this variant's result.
  EXPECT_EQ(Crc16Xmodem(AsBytes("123456789")), 0x31C3);
  // With no data the start value comes back unchanged.
  EXPECT_EQ(Crc16Xmodem({}), 0);
}

// A known header: all zero but for the name "Test.image", type dImg,
// creator dCpy, a data fork of 1474644 bytes and the versions; its CRC is
// 87 F6.
TEST(MacBinaryTest, HeaderOfADiskCopyImageIsTheKnownOne) {
  MacBinaryFile file;
  file.name = "Test.image";
  file.type = {'d', 'I', 'm', 'g'};
  file.creator = {'d', 'C', 'p', 'y'};
  file.data_length = 1474644;
  const auto header = MacBinaryHeader(file);
  ASSERT_TRUE(header);
  Bytes expected(128, 0);
  expected[1] = 10;
  const std::string name = "Test.image";
  std::copy(name.begin(), name.end(), expected.begin() + 2);
  const std::string type_creator = "dImgdCpy";
  std::copy(type_creator.begin(), type_creator.end(), expected.begin() + 65);
  // 1474644 is 0x00168054, high byte first.
  expected[83] = 0x00;
  expected[84] = 0x16;
  expected[85] = 0x80;
  expected[86] = 0x54;
  expected[122] = 0x81;
  expected[123] = 0x81;
  // The CRC is written out rather than computed, so an error in Crc16Xmodem can't hide in both
  // sides.
  expected[124] = 0x87;
  expected[125] = 0xF6;
  EXPECT_EQ(Bytes(header->begin(), header->end()), expected);
}

TEST(MacBinaryTest, HeaderCarriesFlagsForkLengthsAndDates) {
  MacBinaryFile file;
  // The longest name allowed, which fills offsets 2 to 32.
  file.name = std::string(31, 'x');
  file.type = {'T', 'E', 'X', 'T'};
  file.creator = {'t', 't', 'x', 't'};
  file.finder_flags = 0xA1B2;
  // Every byte of the two lengths differs, so a wrong byte order or swapped forks would show.
  file.data_length = 0x01020304;
  file.resource_length = 0x05060708;
  file.created = 0xA0000000;
  file.modified = 0xA0000001;
  const auto header = MacBinaryHeader(file);
  ASSERT_TRUE(header);
  const auto& h = *header;
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[1], 31);
  EXPECT_EQ(std::string(h.begin() + 2, h.begin() + 33), file.name);
  EXPECT_EQ(std::string(h.begin() + 65, h.begin() + 73), "TEXTttxt");
  EXPECT_EQ(h[73], 0xA1);
  EXPECT_EQ(h[101], 0xB2);
  EXPECT_EQ(Bytes(h.begin() + 83, h.begin() + 99),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xA0, 0, 0, 0, 0xA0, 0, 0, 1}));
  // The bytes strict readers want zero are zero.
  for (std::size_t i : {0, 74, 82, 99, 100, 116, 117, 118, 119, 120, 121, 126, 127})
    EXPECT_EQ(h[i], 0) << i;
  // The CRC is stored high byte first and is taken over the header as finished.
  EXPECT_EQ(h[124] << 8 | h[125], Crc16Xmodem(std::span(h).first(124)));
}

TEST(MacBinaryTest, NamesThatStrictReadersRefuseGiveNoHeader) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"a", true},
      {std::string(31, 'a'), true},
      {"Disk \xA5 Copy.image", true},  // Mac Roman bytes above 127
      {"", false},
      {std::string(32, 'a'), false},
      {std::string("a\0b", 3), false},
      {"Disk:image", false},
  };
  // Both functions are asked about each name, so the header can't be given for a name the check
  // refuses, nor withheld for one it accepts.
  for (const auto& c : cases) {
    EXPECT_EQ(ValidMacBinaryName(c.name), c.valid) << c.name;
    MacBinaryFile file;
    file.name = c.name;
    EXPECT_EQ(MacBinaryHeader(file).has_value(), c.valid) << c.name;
  }
}

TEST(MacBinaryTest, ForksArePaddedToWholeBlocksOf128) {
  const struct {
    std::uint64_t length;
    std::size_t padding;
  } cases[] = {
      {0, 0}, {1, 127}, {127, 1}, {128, 0}, {129, 127}, {1474644, 44}, {0x100000000ull + 1, 127}};
  // 129 is one byte into its second block and needs 127 more; 1474644 is 84 bytes into its last
  // and needs 44.
  for (const auto& c : cases) EXPECT_EQ(MacBinaryPadding(c.length), c.padding) << c.length;
}

}  // namespace
}  // namespace images
