/*
 * Checks member names against expected ones for each form of suffix and for bases that carry a
 * path.
 */
#include "common/split_names.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(MemberNameTest, NamesEveryKindOfMember) {
  // The indexes lie on both sides of each change of form, such as 9 and 10 or 99 and 100.
  const struct {
    int index;
    const char* name;
  } cases[] = {
      {-1, "DISK.CHK"},  {0, "DISK.ZLB"},   {1, "DISK.Z01"},     {7, "DISK.Z07"},
      {9, "DISK.Z09"},   {10, "DISK.Z10"},  {42, "DISK.Z42"},    {99, "DISK.Z99"},
      {100, "DISK.100"}, {123, "DISK.123"}, {1000, "DISK.1000"}, {32767, "DISK.32767"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemberName("DISK", c.index), c.name) << c.index;
}

TEST(MemberNameTest, KeepsDriveAndDirectoryOfTheBase) {
  EXPECT_EQ(MemberName("A:\\IMG\\DISK", 2), "A:\\IMG\\DISK.Z02");
  EXPECT_EQ(MemberName("/tmp/my disk", -1), "/tmp/my disk.CHK");
}

}  // namespace
}  // namespace common
