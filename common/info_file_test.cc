/*
 * Checks the info file's texts, the parsing of its count and the reading from disk. The parser is
 * tested on strings first; the later tests write real files in a temporary folder to reach what
 * only ReadInfoCount decides: the read limit and the kinds of file it refuses.
 */
#include "common/info_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace common {
namespace {

using Status = InfoCount::Status;

TEST(InfoFileTest, WritersUseTheirOwnWords) {
  EXPECT_EQ(ImagerInfoText(3), "Number_of_disks = 3\n");
  EXPECT_EQ(SplitterInfoText(3), "NUMBEROFDISKS = 3 ");
  EXPECT_EQ(SplitterInfoText(0), "NUMBEROFDISKS = 0 ");
}

TEST(InfoFileTest, BothWritersTextsGiveTheSameCount) {
  // 0 and 32767 are the two ends of the accepted range.
  for (int parts : {0, 1, 3, 80, 32767}) {
    EXPECT_EQ(ParseInfoCount(ImagerInfoText(parts)).count, parts);
    EXPECT_EQ(ParseInfoCount(SplitterInfoText(parts)).count, parts);
    EXPECT_EQ(ParseInfoCount(ImagerInfoText(parts)).status, Status::kOk);
  }
}

TEST(InfoFileTest, ThirdWordDecidesWhateverTheFirstTwoAre) {
  const struct {
    const char* text;
    Status status;
    std::int64_t count;
  } cases[] = {
      {"a b 3", Status::kOk, 3},
      {"\n\n  x_very_long_first_word_of_any_length\t=\r\n  3xyz", Status::kOk, 3},
      {"Number_of_disks = +7", Status::kOk, 7},
      {"Number_of_disks = three", Status::kNoCount, 0},
      {"Number_of_disks =", Status::kNoCount, 0},
      {"", Status::kNoCount, 0},
      {"garbage", Status::kNoCount, 0},
      {"a b -", Status::kNoCount, 0},
      {"a b -1", Status::kOutOfRange, -1},
      {"a b 32768", Status::kOutOfRange, 32768},
      {"a b 99999999999", Status::kOutOfRange, 32768},
  };
  // The count is compared for kOk only, the one status that gives it a meaning.
  for (const auto& c : cases) {
    const InfoCount result = ParseInfoCount(c.text);
    EXPECT_EQ(result.status, c.status) << c.text;
    if (c.status == Status::kOk) {
      EXPECT_EQ(result.count, c.count) << c.text;
    }
  }
}

TEST(InfoFileTest, ReadsTheCountFromAFile) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "DISK.CHK", ImagerInfoText(3));
  EXPECT_EQ(ReadInfoCount(dir / "DISK.CHK").count, 3);
  EXPECT_EQ(ReadInfoCount(dir / "MISSING.CHK").status, Status::kCantOpen);
}

TEST(InfoFileTest, ReadsOnlyTheStartOfAHugeOrEndlessFile) {
  testing_support::TempDir dir;
  const auto read = [&dir](const std::string& text) {
    testing_support::WriteFile(dir / "SET.CHK", text);
    return ReadInfoCount(dir / "SET.CHK");
  };
  // The blank after the 3 ends the number long before the limit, so the cut can't touch it.
  const InfoCount trailing = read(SplitterInfoText(3) + std::string(3 * kInfoFileReadLimit, 'x'));
  EXPECT_EQ(trailing.status, Status::kOk);
  EXPECT_EQ(trailing.count, 3);
  // One endless word: the text ends before a second word is found.
  EXPECT_EQ(read(std::string(3 * kInfoFileReadLimit, 'x')).status, Status::kNoCount);
  // 12345 with the limit after its "1": the 1 is not the count.
  const std::string words = std::string(kInfoFileReadLimit - 4, 'w') + " b 1";
  // 65532 letters and the 4 characters of " b 1" make 65536, so the "1" is the last byte kept.
  ASSERT_EQ(words.size(), kInfoFileReadLimit);
  // The file runs past the limit, so the "1" is stripped as possibly unfinished and no third word
  // is left.
  EXPECT_EQ(read(words + "2345 ").status, Status::kNoCount);
  // A number ending right at the limit, at the end of the file, is whole.
  const InfoCount at_the_end = read(words);
  // Here the file has exactly 65536 bytes; the extra byte asked for never comes, and the "1"
  // stays.
  EXPECT_EQ(at_the_end.status, Status::kOk);
  EXPECT_EQ(at_the_end.count, 1);
}

// A device that never ends, a FIFO that would wait for a writer, a
// directory: none of them is an info file, and none is read.
TEST(InfoFileTest, AnythingButARegularFileIsNoInfoFile) {
  testing_support::TempDir dir;
  ASSERT_EQ(::symlink("/dev/zero", (dir / "ZERO.CHK").c_str()), 0);
  // Nothing ever writes to this FIFO, so a reader that waited for a writer would hang the test.
  ASSERT_EQ(::mkfifo((dir / "FIFO.CHK").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir((dir / "DIR.CHK").c_str(), 0777), 0);
  for (const char* name : {"ZERO.CHK", "FIFO.CHK", "DIR.CHK"}) {
    EXPECT_EQ(ReadInfoCount(dir / name).status, Status::kNotAFile) << name;
  }
  // A missing file keeps its own status, apart from one that is there but is not regular.
  EXPECT_EQ(ReadInfoCount(dir / "MISSING.CHK").status, Status::kCantOpen);
}

}  // namespace
}  // namespace common
