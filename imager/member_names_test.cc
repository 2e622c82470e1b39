/*
 * Checks both sides of the nod test: a split set gets a name per index, a single image keeps its
 * own.
 */
#include "imager/member_names.h"

#include <gtest/gtest.h>

namespace trakkel {
namespace {

TEST(MakefilenameTest, NamesTheMembersOfASplitSet) {
  Settings settings;
  settings.nod = 3;
  EXPECT_EQ(Makefilename(settings, "DISK", -1), "DISK.CHK");
  EXPECT_EQ(Makefilename(settings, "DISK", 0), "DISK.ZLB");
  EXPECT_EQ(Makefilename(settings, "/images/DISK", 2), "/images/DISK.Z02");
}

TEST(MakefilenameTest, AnImageOfOnePartIsOneFileForEveryIndex) {
  Settings settings;
  settings.nod = 1;
  settings.varipath = "DISK.BIN";
  for (int index : {-1, 0, 5}) EXPECT_EQ(Makefilename(settings, "DISK", index), "DISK.BIN");
  // The name must survive the calls, as varipath is its only source.
  EXPECT_EQ(settings.varipath, "DISK.BIN");
}

}  // namespace
}  // namespace trakkel
