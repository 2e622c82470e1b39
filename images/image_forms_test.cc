/*
 * Checks the image files in two ways. The plain tests read the bytes at fixed offsets and compare
 * them with the disk and facts that went in. The fixture's tests write the same images to a
 * temporary directory, run outside programs on them, and compare what those extract with the
 * DiskCopy image built in memory. The fixture's tests need those programs installed and fail
 * without them.
 */
#include "images/image_forms.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "images/container.h"
#include "images/diskcopy.h"
#include "images/mac_date.h"
#include "tests/support/files.h"
#include "tests/support/trakkel_run.h"

namespace images {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::RunResult;
using testing_support::TempDir;

// The sizes are spelled out in numbers rather than taken from the header constants, so a wrong
// constant shows up as a failure.
constexpr std::size_t kDiskCopySize = 84 + drives::kDiskBytes;    // 1474644
constexpr std::size_t kMacBinarySize = 128 + kDiskCopySize + 44;  // 1474816

Bytes Disk(std::uint8_t seed) {
  const std::string disk = testing_support::PatternDisk(seed);
  return Bytes(disk.begin(), disk.end());
}

std::string Text(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Each byte is widened before its shift: a plain uint8_t becomes a signed int, and 0xA0 << 24 does
// not fit in one.
std::uint32_t BigEndian32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

// A missing image fails the expectation but does not stop the test. The empty result then fails
// the caller's size check or comparison.
Bytes Image(ImageForm form, const Bytes& disk, const DiskFacts& facts) {
  const auto image = ImageFileBytes(form, disk, facts);
  EXPECT_TRUE(image);
  return image ? *image : Bytes{};
}

TEST(ImageFileTest, EachFormIsTheDiskInItsFrame) {
  const Bytes disk = Disk(1);
  const DiskFacts facts{"Games", 0xA0000000, 0xA0000005};
  const Bytes raw = Image(ImageForm::kRaw, disk, facts);
  const Bytes diskcopy = Image(ImageForm::kDiskCopy, disk, facts);
  const Bytes macbinary = Image(ImageForm::kMacBinary, disk, facts);

  // Comparing inside EXPECT_TRUE keeps the disk's bytes out of the failure message.
  EXPECT_TRUE(raw == disk);

  ASSERT_EQ(diskcopy.size(), kDiskCopySize);
  const auto header = DiskCopyHeader("Games", DiskCopyChecksum(disk));
  EXPECT_TRUE(Bytes(diskcopy.begin(), diskcopy.begin() + 84) ==
              Bytes(header.begin(), header.end()));
  EXPECT_TRUE(Bytes(diskcopy.begin() + 84, diskcopy.end()) == disk);

  // The size is asserted first because the lines below index fixed offsets.
  ASSERT_EQ(macbinary.size(), kMacBinarySize);
  // 5 bytes of "Games" and 6 of ".image".
  EXPECT_EQ(macbinary[1], 11);
  EXPECT_EQ(Text(std::span(macbinary).subspan(2, 11)), "Games.image");
  EXPECT_EQ(Text(std::span(macbinary).subspan(65, 8)), "dImgdCpy");
  EXPECT_EQ(BigEndian32(&macbinary[83]), kDiskCopySize);  // data fork
  EXPECT_EQ(BigEndian32(&macbinary[87]), 0u);             // no resource fork
  // The two dates differ in their last byte, so swapped fields would be noticed.
  EXPECT_EQ(BigEndian32(&macbinary[91]), 0xA0000000u);
  EXPECT_EQ(BigEndian32(&macbinary[95]), 0xA0000005u);
  EXPECT_TRUE(Bytes(macbinary.begin() + 128, macbinary.begin() + 128 + kDiskCopySize) == diskcopy);
  EXPECT_TRUE(Bytes(macbinary.begin() + 128 + kDiskCopySize, macbinary.end()) == Bytes(44, 0));
}

TEST(ImageFileTest, WithoutTheVolumeDatesTheMacBinaryFileIsDatedNow) {
  const Bytes disk(drives::kDiskBytes, 0);
  // The clock may tick while the images are built, so the dates are held between two readings
  // instead of being compared with one.
  const std::uint32_t before = MacDateNow();
  const Bytes undated = Image(ImageForm::kMacBinary, disk, {"Games", std::nullopt, std::nullopt});
  // Only the modification date is missing here: it must fall back to now while the creation date
  // stays as given.
  const Bytes half = Image(ImageForm::kMacBinary, disk, {"Games", 0xA0000000, std::nullopt});
  const std::uint32_t after = MacDateNow();
  ASSERT_EQ(undated.size(), kMacBinarySize);
  ASSERT_EQ(half.size(), kMacBinarySize);
  for (const std::uint32_t date :
       {BigEndian32(&undated[91]), BigEndian32(&undated[95]), BigEndian32(&half[95])}) {
    EXPECT_GE(date, before);
    EXPECT_LE(date, after);
  }
  EXPECT_EQ(BigEndian32(&half[91]), 0xA0000000u);
}

TEST(ImageFileTest, ADiskOfAnotherSizeGivesNoImage) {
  for (const int size :
       {0, drives::kDiskBytes - 1, drives::kDiskBytes + 1, drives::kDiskBytes * 2}) {
    // The size is checked before the form is looked at, so even the raw form, which would only
    // copy the bytes, gives nothing.
    for (const ImageForm form : {ImageForm::kRaw, ImageForm::kDiskCopy, ImageForm::kMacBinary}) {
      EXPECT_FALSE(ImageFileBytes(form, Bytes(size, 0), {"Games", {}, {}})) << size;
    }
  }
}

TEST(ImageFileTest, TheMacFileNameIsTheDiskNameAndImageWithin31Bytes) {
  const struct {
    std::string disk_name;
    std::string file_name;
  } cases[] = {
      {"Games", "Games.image"},
      {"Twenty-five characters 25", "Twenty-five characters 25.image"},  // 26: cut to 25
      {"Exactly twenty-five chars", "Exactly twenty-five chars.image"},  // 25: whole
      {"Twenty-Seven Characters 27", "Twenty-Seven Characters 2.image"},
      {"Disk \xA5 One", "Disk \xA5 One.image"},  // Mac Roman kept as it is
      {"a:b", "a_b.image"},
      {std::string("a\0b", 3), "a_b.image"},
      {"", "Untitled.image"},
  };
  for (const auto& c : cases) {
    const std::string name = MacBinaryImageName(c.disk_name);
    EXPECT_EQ(name, c.file_name) << c.disk_name;
    // 31 is the most the MacBinary header takes; a longer name would give no header at all.
    EXPECT_LE(name.size(), 31u);
  }
}

// Tools that read these formats on their own, run on the images: each must
// take the MacBinary file and give back the DiskCopy image, and `file` must
// know the DiskCopy image.
class ImageReadersTest : public ::testing::Test {
 protected:
  // Both images come from the same disk and facts, so diskcopy_ is exactly what each tool should
  // get out of disk.bin.
  void SetUp() override {
    disk_ = Disk(9);
    diskcopy_ = Text(Image(ImageForm::kDiskCopy, disk_, facts_));
    WriteImage("disk.bin", Image(ImageForm::kMacBinary, disk_, facts_));
  }

  void WriteImage(const std::string& name, const Bytes& bytes) {
    testing_support::WriteFile(dir_ / name, Text(bytes));
  }

  // Runs a tool with HOME in the test's directory (where hfsutils keeps its
  // current volume) and expects it to succeed.
  RunResult Tool(const std::string& name, const std::vector<std::string>& args,
                 const std::string& cwd = "") {
    const std::string tool = testing_support::FindTool(name);
    EXPECT_FALSE(tool.empty())
        << name << " is not installed (hfsutils, macutils, unar and file are needed)";
    // A missing tool has already failed the test above; the empty result lets the test body run on
    // without starting a program.
    if (tool.empty()) return {};
    testing_support::RunOptions options;
    options.env["HOME"] = dir_.path();
    options.cwd = cwd.empty() ? dir_.path() : cwd;
    RunResult result = testing_support::RunProgram(tool, args, options);
    EXPECT_EQ(result.exit_code, 0) << name << "\n" << testing_support::Transcript(result);
    return result;
  }

  // A missing file reads as empty text, which does not equal the DiskCopy image, so a tool that
  // wrote nothing fails the comparison.
  std::string ReadIfThere(const std::string& path) {
    return testing_support::FileExists(path) ? testing_support::ReadFile(path) : "";
  }

  // 27 characters, the most an HFS volume name has: the Mac file name is
  // cut to 31.
  const DiskFacts facts_{"A Volume Named 27 Chars Lon", 0xA0000000, 0xA0000001};
  // The first 25 bytes of the name in facts_ and the 6 of ".image". It must change together with
  // that name.
  const std::string mac_name_ = "A Volume Named 27 Chars L.image";
  TempDir dir_;
  Bytes disk_;
  std::string diskcopy_;
};

TEST_F(ImageReadersTest, HcopyTakesTheMacBinaryFileIntoAnHfsVolume) {
  // The order matters: hmount records the current volume under HOME, and hcopy, hls and humount
  // then work on that volume without naming it. The file goes in as MacBinary (-m) and comes back
  // as its bare data fork (-r).
  const std::string volume = dir_ / "big.hfs";
  // 4 MB leaves room for the 1474644-byte data fork and the volume's own structures.
  Tool("truncate", {"-s", "4M", volume});
  Tool("hformat", {"-l", "Big", volume});
  Tool("hmount", {volume});
  Tool("hcopy", {"-m", dir_ / "disk.bin", ":"});
  const RunResult listing = Tool("hls", {"-l"});
  Tool("hcopy", {"-r", ":" + mac_name_, dir_ / "out.image"});
  Tool("humount", {});

  // The first four columns hold no blanks, so they can be read as words. The file name does hold
  // blanks and is looked for as a whole below.
  std::istringstream line(listing.out);
  std::string kind, type_creator, resource_size, data_size;
  line >> kind >> type_creator >> resource_size >> data_size;
  EXPECT_EQ(kind, "f") << listing.out;
  EXPECT_EQ(type_creator, "dImg/dCpy") << listing.out;
  EXPECT_EQ(resource_size, "0") << listing.out;
  EXPECT_EQ(data_size, "1474644") << listing.out;
  // The blank before and the newline after pin both ends, so a name with more text behind it does
  // not match.
  EXPECT_NE(listing.out.find(" " + mac_name_ + "\n"), std::string::npos) << listing.out;
  EXPECT_TRUE(ReadIfThere(dir_ / "out.image") == diskcopy_);
}

TEST_F(ImageReadersTest, MacunpackGivesTheDiskCopyImageAsTheDataFork) {
  // The tool runs in a directory of its own, so whatever is found there afterwards is its output.
  Tool("mkdir", {dir_ / "unpacked"});
  Tool("macunpack", {"-d", dir_ / "disk.bin"}, dir_ / "unpacked");
  // macunpack writes NAME.data, with its own spelling of the name.
  const std::set<std::string> files = testing_support::FilesIn(dir_ / "unpacked");
  // This has to be an assertion: with no files, the begin() below could not be dereferenced.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(ReadIfThere(dir_ / "unpacked" + "/" + *files.begin()) == diskcopy_);
}

TEST_F(ImageReadersTest, TheUnarchiverListsAndExtractsTheDiskCopyImage) {
  const RunResult listing = Tool("lsar", {dir_ / "disk.bin"});
  EXPECT_EQ(listing.out, dir_ / "disk.bin" + ": MacBinary\n" + mac_name_ + "\n");
  // -D keeps unar from adding a folder around the file, and -nr from going on to unpack the
  // DiskCopy image itself.
  Tool("unar", {"-q", "-D", "-nr", "-o", dir_ / "out", dir_ / "disk.bin"});
  EXPECT_EQ(testing_support::FilesIn(dir_ / "out"), std::set<std::string>{mac_name_});
  EXPECT_TRUE(ReadIfThere(dir_ / "out/" + mac_name_) == diskcopy_);
}

TEST_F(ImageReadersTest, FileKnowsTheDiskCopyImage) {
  testing_support::WriteFile(dir_ / "disk.image", diskcopy_);
  const RunResult result = Tool("file", {"-b", dir_ / "disk.image"});
  // The DiskCopy header carries all 27 characters of the name; only the MacBinary file name is
  // cut.
  EXPECT_EQ(result.out, "Apple DiskCopy 4.2 image " + facts_.name +
                            ", 1474560 bytes, MFM CAV dshd (1440k), 0x2 format\n");
}

}  // namespace
}  // namespace images
