/*
 * Writes summaries into a temporary folder and reads them with ReadSummary. Accepted text goes
 * through BatchCsv again, which holds reader and writer to each other. Refused text is judged by
 * the line its message names.
 */
#include "rescue/batch/summary_file.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace rescue {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// What a batch wrote is read back to the same text; a summary of a batch
// before the status column is read too.
TEST(SummaryFileTest, ABatchsSummaryIsReadBackAsItWasWritten) {
  TempDir dir;
  // One row a case: an HFS disk, a disk without a volume (files and damaged_files empty), names
  // starting with '=' that stand behind an apostrophe in the file, and a disk with a status but no
  // image.
  const std::string written =
      "disk,image,volume,files,unread_sectors,damaged_files,status\n"
      "1,Games.img,Games,12,0,0,\n"
      "2,DISK001.img,,,3,,\n"
      "3,'=x.img,'=x,1,2,1,\n"
      "4,,,,2880,,not 1.44 MB\n";
  WriteFile(dir / "summary.csv", written);
  const auto rows = ReadSummary(dir / "summary.csv");
  ASSERT_TRUE(rows) << rows.error().message;
  EXPECT_EQ(BatchCsv(*rows), written);
  EXPECT_EQ((*rows)[2].image, "=x.img");
  EXPECT_EQ((*rows)[3].status, "not 1.44 MB");

  WriteFile(dir / "old.csv",
            "disk,image,volume,files,unread_sectors,damaged_files\n"
            "1,Games.img,Games,12,4,1\n");
  const auto old = ReadSummary(dir / "old.csv");
  ASSERT_TRUE(old) << old.error().message;
  // The text gains the status heading and an empty last cell, since BatchCsv writes the column
  // even for rows that came without it.
  EXPECT_EQ(BatchCsv(*old),
            "disk,image,volume,files,unread_sectors,damaged_files,status\n"
            "1,Games.img,Games,12,4,1,\n");
  EXPECT_TRUE(ReadSummary(dir / "none.csv") && ReadSummary(dir / "none.csv")->empty());
}

// In turn: an unknown heading, a files cell that is no number, five cells under six headings, and
// a quote that is never closed.
TEST(SummaryFileTest, WhatNoBatchWroteIsRefusedWithItsLine) {
  TempDir dir;
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"name,phone\n", "is no batch's summary (line 1)"},
      {"disk,image,volume,files,unread_sectors,damaged_files\n1,a.img,A,x,0,0\n",
       "is no batch's summary (line 2)"},
      {"disk,image,volume,files,unread_sectors,damaged_files\n1,a.img,A,1,0\n",
       "is no batch's summary (line 2)"},
      {"disk,image,volume,files,unread_sectors,damaged_files\n1,\"a.img\n",
       "is no batch's summary (line 2)"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "summary.csv", c.text);
    const auto rows = ReadSummary(dir / "summary.csv");
    ASSERT_FALSE(rows) << c.text;
    // Only the end of the message is compared, as the temporary folder's path varies.
    EXPECT_NE(rows.error().message.find(c.message), std::string::npos) << rows.error().message;
  }
}

}  // namespace
}  // namespace rescue
