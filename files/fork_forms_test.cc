/*
 * Builds one sample file with known forks in each of the three forms and checks the bytes that
 * come out. Sample gives the metadata and the fork lengths, a form turns them into a layout, and
 * Made puts fixed strings where the forks belong. The lengths in Sample and those strings have to
 * agree, since the headers take their lengths from the metadata.
 */
#include "files/fork_forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "common/big_endian.h"

namespace files {
namespace {

std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  return common::BigEndian32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

MacFile Sample() {
  MacFile file;
  file.name = "Caf\x8E/Menu";
  // The string ends at the first NUL, so nine bytes are copied; the tenth is zero already, as
  // finder_info starts zeroed.
  const std::string info = "TEXTttxt\x01\x00";
  std::copy(info.begin(), info.end(), file.finder_info.begin());
  file.finder_info[16] = 0x40;  // FXInfo travels too
  file.created = 0xA0000000u;
  file.modified = 0xA0000010u;
  file.locked = true;
  file.data_length = 9;
  file.resource_length = 13;
  return file;
}

// The file of a layout with Sample()'s forks, as extraction writes it.
std::string Made(const Layout& layout, const std::string& resource = "resource fork") {
  return Assemble(layout, "data fork", resource);
}

// Byte for byte the form macOS's merge code takes: 2 entries, 9 then 2.
TEST(AppleDouble, IsTheTwoEntryFormMacOsReads) {
  const std::string file = Made(AppleDouble(Sample()));
  // Lengths are given because these literals hold NULs, at which a plain conversion would stop.
  std::string expected("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
  expected += std::string(16, '\0') + std::string("\x00\x02", 2);
  expected += std::string("\x00\x00\x00\x09\x00\x00\x00\x32\x00\x00\x00\x20", 12);
  expected += std::string("\x00\x00\x00\x02\x00\x00\x00\x52\x00\x00\x00\x0D", 12);
  expected += std::string("TEXTttxt\x01\x00", 10) + std::string(6, '\0') + '\x40' +
              std::string(15, '\0') + "resource fork";
  EXPECT_EQ(file, expected);
  MacFile empty = Sample();
  empty.resource_length = 0;
  // 26 bytes of header and two entries of 12 make 50, and the Finder info's 32 make 82.
  EXPECT_EQ(Made(AppleDouble(empty), "").size(), 82u);  // entry 2 stays, of length 0
}

TEST(AppleSingle, HoldsNameDatesInfoLockAndBothForks) {
  ::setenv("TZ", "UTC", 1);
  // The dates pass through this machine's local time, so the zone set above keeps the expected
  // numbers the same everywhere.
  const std::string file = Made(AppleSingle(Sample()));
  EXPECT_EQ(Be32(file, 0), 0x00051600u);
  EXPECT_EQ(Be32(file, 4), 0x00020000u);
  ASSERT_EQ(file[25], 6);
  std::map<std::uint32_t, std::string> entries;
  for (int i = 0; i < 6; ++i) {
    // Entries are 12 bytes each from offset 26: id, offset, length.
    const std::uint32_t at = Be32(file, 30 + 12 * i), length = Be32(file, 34 + 12 * i);
    ASSERT_LE(at + length, file.size());
    entries[Be32(file, 26 + 12 * i)] = file.substr(at, length);
  }
  EXPECT_EQ(entries[1], "data fork");
  EXPECT_EQ(entries[2], "resource fork");
  EXPECT_EQ(entries[3], "Caf\x8E/Menu");
  // 1989-01-22 22:02:40 is -345175040 s from 2000-01-01 00:00.
  EXPECT_EQ(Be32(entries[8], 0), 0xEB6D0C00u);
  EXPECT_EQ(Be32(entries[8], 4), 0xEB6D0C10u);
  EXPECT_EQ(Be32(entries[8], 8), 0x80000000u);
  EXPECT_EQ(entries[9].substr(0, 8), "TEXTttxt");
  EXPECT_EQ(entries[10], std::string("\0\0\0\1", 4));
}

TEST(MacBinaryForm, HeaderThenPaddedForks) {
  const std::string file = Made(MacBinary(Sample()));
  // The header, then 9 and 13 bytes, each padded to 128.
  ASSERT_EQ(file.size(), 128u + 128 + 128);
  // The literal is split because C, a and f are hex digits and would be read as part of \x09.
  EXPECT_EQ(file.substr(1, 10),
            "\x09"
            "Caf\x8E/Menu");
  EXPECT_EQ(file.substr(65, 8), "TEXTttxt");
  EXPECT_EQ(file[73], 0x01);  // the flags' high byte
  EXPECT_EQ(Be32(file, 91), 0xA0000000u);
  EXPECT_EQ(Be32(file, 95), 0xA0000010u);
  EXPECT_EQ(file.substr(128, 9), "data fork");
  EXPECT_EQ(file.substr(256, 13), "resource fork");
  MacFile nul = Sample();
  nul.name = std::string("a\0b", 3);
  EXPECT_TRUE(MacBinary(nul).empty());  // no reader takes a NUL in the name
}

}  // namespace
}  // namespace files
