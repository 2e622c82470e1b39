/*
 * Checks how names are derived from an image's path, how a work file gets its volume's name when
 * some candidates are blocked, and how a batch's rows are laid out as a table and as CSV. The
 * naming test works on real files in a temporary folder and reads their contents back, so it can
 * tell a moved file from one overwritten or made empty.
 */
#include "rescue/files/volume_naming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rescue/batch/batch.h"
#include "rescue/files/image_paths.h"
#include "tests/support/files.h"
#include "tests/support/texts.h"

namespace rescue {
namespace {

using testing_support::FileExists;
using testing_support::kSeparator;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ImagePathsTest, TheFormsFileStandsBesideImageWithItsExtensionReplaced) {
  EXPECT_EQ(ConvertedPath("disk.img", images::ImageForm::kDiskCopy), "disk.dc42");
  EXPECT_EQ(ConvertedPath("box/Games.img", images::ImageForm::kMacBinary), "box/Games.bin");
  EXPECT_EQ(ConvertedPath("disk", images::ImageForm::kDiskCopy), "disk.dc42");
  // Only a dot in the last part of the path starts an extension, and a leading dot, as in .hidden,
  // does not.
  EXPECT_EQ(ConvertedPath("my.dir/disk", images::ImageForm::kDiskCopy), "my.dir/disk.dc42");
  EXPECT_EQ(ConvertedPath(".hidden", images::ImageForm::kDiskCopy), ".hidden.dc42");
  // The form's own extension is added here, not replaced, so the result can't be the image's own
  // name.
  EXPECT_EQ(ConvertedPath("disk.dc42", images::ImageForm::kDiskCopy), "disk.dc42.dc42");
  EXPECT_EQ(ConvertedPath("disk.img", images::ImageForm::kRaw), "");
  EXPECT_EQ(ReportPath("box/Games-2.img"), "box/Games-2.report.txt");
  EXPECT_EQ(NameOfImage("box/DISK003.img"), "DISK003");
}

// A name is taken only when the image, its map and the files held for it
// are all free; what stood there is left as it was.
TEST(VolumeNamingTest, NamingAfterTheVolumeSkipsEveryNameWithAFileInTheWay) {
  TempDir dir;
  const std::string d = dir.path();
  // Each blocker stops one candidate at a different step. Games fails when its map is linked,
  // Games-2 when its .dc42 is made after both links succeeded, so Games-3 is the first to pass.
  WriteFile(d + "/Games.img.map", "theirs");
  WriteFile(d + "/Games-2.dc42", "theirs too");
  const common::Result<WorkFile> made = MakeWorkFile(d);
  ASSERT_TRUE(made) << made.error().message;
  const WorkFile& work = *made;
  EXPECT_EQ(work.image, d + kSeparator + ".trakkel-rescue-work001.img");
  // Different contents for image and map show below that each reached its own new name.
  WriteFile(work.image, "image");
  WriteFile(work.map, "map");
  DiskIdentity identity;
  identity.hfs = true;
  identity.volume_name = "Games";
  const common::Result<NamedImage> named =
      NameAfterVolume(work, d, identity, images::ImageForm::kDiskCopy, true,
                      [](const std::string&) { return false; });
  ASSERT_TRUE(named) << named.error().message;
  EXPECT_EQ(named->image, d + kSeparator + "Games-3.img");
  EXPECT_EQ(ReadFile(d + "/Games-3.img"), "image");
  EXPECT_EQ(ReadFile(d + "/Games-3.img.map"), "map");
  // The .dc42 and the report are held as empty files because the form and `report` ask for them.
  EXPECT_TRUE(FileExists(d + "/Games-3.dc42") && FileExists(d + "/Games-3.report.txt"));
  EXPECT_FALSE(FileExists(work.image) || FileExists(work.map));
  // The image links made for the two failed candidates must have been undone.
  EXPECT_FALSE(FileExists(d + "/Games.img") || FileExists(d + "/Games-2.img"));
  EXPECT_EQ(ReadFile(d + "/Games.img.map"), "theirs");
  EXPECT_EQ(ReadFile(d + "/Games-2.dc42"), "theirs too");

  // A work file whose map's name is taken is not used.
  WriteFile(d + "/.trakkel-rescue-work001.img.map", "left over");
  // 001.img itself is free again after the naming, so only the leftover map can push the choice on
  // to 002.
  EXPECT_EQ(MakeWorkFile(d)->image, d + kSeparator + ".trakkel-rescue-work002.img");
}

TEST(BatchTableTest, NamesAreLeftNumbersRightAndCsvFieldsQuotedWhereNeeded) {
  // The rows cover a plain disk, one with no volume, names with commas, quotes and a leading
  // space, and disks with no image but a status.
  const std::vector<BatchRow> rows = {
      {"Games.img", true, "Games", 12, 0, 0, ""},      {"DISK001.img", false, "", 0, 3, 0, ""},
      {"a, \"b\".img", true, "a, \"b\"", 1, 2, 1, ""}, {" x.img", true, " x", 0, 0, 0, ""},
      {"", false, "", 0, 2880, 0, "not 1.44 MB"},      {"", false, "", 0, 2880, 0, "720K"}};
  // Where the second field is false, the volume, file count and damaged count show "-" even though
  // the row holds 0, while the unread count still shows. A row with no status ends at its last
  // number, without trailing blanks.
  EXPECT_EQ(BatchTable(rows),
            "disk  image        volume  files  unread  damaged files  status\n"
            "   1  Games.img    Games      12       0              0\n"
            "   2  DISK001.img  -           -       3              -\n"
            "   3  a, \"b\".img   a, \"b\"      1       2              1\n"
            "   4   x.img        x          0       0              0\n"
            "   5  -            -           -    2880              -  not 1.44 MB\n"
            "   6  -            -           -    2880              -  720K\n");
  // The CSV leaves those fields empty instead of "-". A comma, a quote or a leading space brings
  // quoting, with inner quotes doubled, while the inner spaces of "not 1.44 MB" do not.
  EXPECT_EQ(BatchCsv(rows),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1,Games.img,Games,12,0,0,\n"
            "2,DISK001.img,,,3,,\n"
            "3,\"a, \"\"b\"\".img\",\"a, \"\"b\"\"\",1,2,1,\n"
            "4,\" x.img\",\" x\",0,0,0,\n"
            "5,,,,2880,,not 1.44 MB\n"
            "6,,,,2880,,720K\n");
  // With no rows the headings alone set the column widths.
  EXPECT_EQ(BatchTable({}), "disk  image  volume  files  unread  damaged files  status\n");
}

}  // namespace
}  // namespace rescue
