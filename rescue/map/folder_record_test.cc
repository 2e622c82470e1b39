#include "rescue/map/folder_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/files.h"

namespace rescue {
namespace {

TEST(FolderRecordTest, TheHeadingLineGivesBackTheRecord) {
  for (const std::string name : {"disk", "my disks/Games: 2", " leading space"}) {
    const FolderRecord record{name, 1234567, 1734567890, 123456789};
    const std::string map =
        "# Mapfile. Created by trakkel-rescue 0.99\n# Form file: 84 bytes, "
        "modified 5.000000007: d.dc42\n# " +
        FolderRecordLine(record) + "\n0x00000000     +               1\n";
    EXPECT_EQ(FindFolderRecord(map), record) << map;
  }
  EXPECT_EQ(FolderRecordLine({"disk", 84, 5, 7}),
            "Files folder: inode 84, modified 5.000000007: disk");
}

TEST(FolderRecordTest, AMapWithoutOneOrWithAMangledOneRecordsNothing) {
  EXPECT_EQ(FindFolderRecord("# Mapfile\n0x00000000     ?               1\n"), std::nullopt);
  EXPECT_EQ(FindFolderRecord("# Files folder: inode x, modified 5.0: disk\n"), std::nullopt);
  EXPECT_EQ(FindFolderRecord("# Files folder: inode 8, modified 5.000000007:disk\n"), std::nullopt);
}

TEST(FolderRecordTest, OnlyAFolderIsRecordedAndAChangeInItShows) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir / "disk");
  const std::optional<FolderRecord> record = FolderRecordOf(dir / "disk");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, dir / "disk");
  testing_support::WriteFile(dir / "d.img", "x");
  EXPECT_EQ(FolderRecordOf(dir / "d.img"), std::nullopt);
  std::filesystem::create_directory_symlink("disk", dir / "link");
  EXPECT_EQ(FolderRecordOf(dir / "link"), std::nullopt);
  EXPECT_EQ(FolderRecordOf(dir / "missing"), std::nullopt);
  // A file put into the folder moves its time (set back far, so that the
  // clock's grain can't hide it).
  ASSERT_EQ(::system(("touch -d 2001-01-01 '" + (dir / "disk") + "'").c_str()), 0);
  const std::optional<FolderRecord> old = FolderRecordOf(dir / "disk");
  testing_support::WriteFile(dir / "disk/mine", "x");
  EXPECT_NE(FolderRecordOf(dir / "disk"), old);
}

}  // namespace
}  // namespace rescue
