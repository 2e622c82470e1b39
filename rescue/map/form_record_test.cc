/*
 * Checks the form's record both as text, written to a heading and read back, and as taken from
 * files in a temporary directory, where only a regular file with a one-line name gets one.
 */
#include "rescue/map/form_record.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace rescue {
namespace {

TEST(FormRecordTest, TheHeadingLineGivesBackTheRecord) {
  // Names with a blank, a slash or a colon in them must survive, as the name runs to the end of
  // the line.
  for (const std::string name : {"d.dc42", "my disks/Games: 2.bin", " leading space.dc42"}) {
    const FormRecord record{name, 1474644, 1734567890, 123456789};
    const std::string map = "# Mapfile. Created by trakkel-rescue 0.99\n# " +
                            FormRecordLine(record) + "\n0x00000000     +               1\n";
    EXPECT_EQ(FindFormRecord(map), record) << map;
  }
  EXPECT_EQ(FormRecordLine({"d.dc42", 84, 5, 7}),
            "Form file: 84 bytes, modified 5.000000007: d.dc42");
}

TEST(FormRecordTest, AMapWithoutOneOrWithAMangledOneRecordsNothing) {
  EXPECT_EQ(FindFormRecord("# Mapfile\n0x00000000     ?               1\n"), std::nullopt);
  // No number stands where the size belongs, so sscanf reads none of its three.
  EXPECT_EQ(FindFormRecord("# Form file: many bytes: d.dc42\n"), std::nullopt);
  // The numbers are whole, but no blank separates the name from the colon.
  EXPECT_EQ(FindFormRecord("# Form file: 84 bytes, modified 5.000000007:d.dc42\n"), std::nullopt);
}

TEST(FormRecordTest, OnlyARegularFileOnOneLineIsRecorded) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "d.dc42", "12345");
  const std::optional<FormRecord> record = RecordOf(dir / "d.dc42");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size, 5);
  EXPECT_EQ(record->name, dir / "d.dc42");
  EXPECT_EQ(RecordOf(dir / "missing.dc42"), std::nullopt);
  EXPECT_EQ(RecordOf(dir.path()), std::nullopt);
  // The file does exist and is regular, so only the line break in its name can be why no record is
  // made.
  testing_support::WriteFile(dir / "two\nlines.dc42", "x");
  EXPECT_EQ(RecordOf(dir / "two\nlines.dc42"), std::nullopt);
}

}  // namespace
}  // namespace rescue
