/*
 * Checks that a folder's record comes back unchanged from a map's heading, and that it differs
 * once something in the folder has changed. The first two tests work on text alone, with
 * FolderRecordLine and FindFolderRecord; the last makes a real folder in a temporary directory and
 * compares records taken before and after each change.
 */
#include "rescue/map/folder_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace rescue {
namespace {

TEST(FolderRecordTest, TheHeadingLineGivesBackTheRecord) {
  // A colon inside the name and a blank at its start must come back as they are: only the first
  // colon after the numbers and the one blank behind it separate.
  for (const std::string name : {"disk", "my disks/Games: 2", " leading space"}) {
    const FolderRecord record{name, 1234567, 1734567890, 123456789};
    // The form's line stands before the folder's, so the search has to pass over a record of the
    // other kind.
    const std::string map =
        "# Mapfile. Created by trakkel-rescue 0.99\n# Form file: 84 bytes, "
        "modified 5.000000007: d.dc42\n# " +
        FolderRecordLine(record) + "\n0x00000000     +               1\n";
    EXPECT_EQ(FindFolderRecord(map), record) << map;
  }
  // Nanoseconds are padded to nine digits, 7 as 000000007, so that the time reads as a decimal
  // fraction.
  EXPECT_EQ(FolderRecordLine({"disk", 84, 5, 7}),
            "Files folder: inode 84, modified 5.000000007: disk");
}

TEST(FolderRecordTest, AMapWithoutOneOrWithAMangledOneRecordsNothing) {
  EXPECT_EQ(FindFolderRecord("# Mapfile\n0x00000000     ?               1\n"), std::nullopt);
  EXPECT_EQ(FindFolderRecord("# Files folder: inode x, modified 5.0: disk\n"), std::nullopt);
  // All three numbers can be read here; it is the missing blank before the name that makes
  // RecordedName refuse it.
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
#ifndef _WIN32  // a symbolic link needs a privilege there
  // The target is relative to the link's own directory, so this leads to the real folder beside
  // it.
  std::filesystem::create_directory_symlink("disk", dir / "link");
  EXPECT_EQ(FolderRecordOf(dir / "link"), std::nullopt);
#endif
  EXPECT_EQ(FolderRecordOf(dir / "missing"), std::nullopt);
  // A file put into the folder, one put into a folder in it, an edit of a
  // file in it or of the manifest beside it: each moves the record's time
  // (after a pause, so that the clock's grain can't hide it).
  std::filesystem::create_directory(dir / "disk/Sub");
  testing_support::WriteFile(dir / "disk/Sub/F", "x");
  testing_support::WriteFile(dir / "disk.manifest.csv", "x");
  // The second change moves the time of Sub, not of disk, and the third only that of F: a look at
  // the top folder alone would miss both.
  const std::vector<std::function<void()>> changes = {
      [&] { testing_support::WriteFile(dir / "disk/mine", "x"); },
      [&] { testing_support::WriteFile(dir / "disk/Sub/mine", "x"); },
      [&] { std::ofstream(dir / "disk/Sub/F", std::ios::app) << "edited"; },
      [&] { std::ofstream(dir / "disk.manifest.csv", std::ios::app) << "edited"; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::optional<FolderRecord> before = FolderRecordOf(dir / "disk");
    ASSERT_TRUE(before);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Looked at after the pause, so that a time moved by the looking itself would show as a
    // difference.
    EXPECT_EQ(FolderRecordOf(dir / "disk"), before) << "looking changes nothing";
    changes[i]();
    EXPECT_NE(FolderRecordOf(dir / "disk"), before) << "change " << i;
  }
}

}  // namespace
}  // namespace rescue
