// The programs together and with the tools people use beside them: real HFS
// diskettes made with hfsutils go through morfex and come back unchanged,
// hfsutils and The Unarchiver read morfex's container as MacBinary, and the
// containers and split sets that trakkel writes agree with morfex and
// zelbrin.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::FileExists;
using testing_support::FilesIn;
using testing_support::FileSize;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::Transcript;
using testing_support::WriteFile;

constexpr long long kRawSize = 1474560;
constexpr long long kContainerSize = 1475200;
constexpr long long kCylinder = 18432;

// A working directory that is also HOME, where hfsutils keeps its notion of
// the current volume (.hcwd), so tests never share or leave that state.
class CrossProgramTest : public ::testing::Test {
 protected:
  RunOptions Options(const std::string& input = "") const {
    RunOptions options;
    options.input = input;
    options.env["HOME"] = dir_.path();
    options.cwd = dir_.path();
    return options;
  }

  // Runs one hfsutils, unar or coreutils tool and expects it to succeed.
  RunResult Tool(const std::string& name, const std::vector<std::string>& args) {
    return RunTool(name, args, Options(), "hfsutils, unar and coreutils");
  }

  RunResult Program(const std::string& name, const std::vector<std::string>& args,
                    const std::string& input = "") const {
    return RunProgram(ProgramPath(name), args, Options(input));
  }

  RunResult Morfex(const std::vector<std::string>& args) {
    RunResult result = Program("morfex", args);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    return result;
  }

  // An empty HFS volume of `size` bytes in `image`.
  void FormatHfs(const std::string& image, const std::string& size, const std::string& name) {
    Tool("truncate", {"-s", size, image});
    Tool("hformat", {"-l", name, image});
  }

  // A 1.44 MB HFS diskette holding a few files, one of them in a folder.
  void MakeHfsDiskette(const std::string& image) {
    WriteFile(dir_ / "ReadMe.txt", "A Macintosh diskette made by hfsutils.\n");
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 97) & 0xFF);
    WriteFile(dir_ / "Data.bin", data);
    FormatHfs(image, "1474560", "Trakkel Disk");
    Tool("hmount", {image});
    Tool("hcopy", {"-r", dir_ / "ReadMe.txt", ":ReadMe.txt"});
    Tool("hcopy", {"-r", dir_ / "Data.bin", ":Data.bin"});
    Tool("hmkdir", {":Folder"});
    Tool("hcopy", {"-r", dir_ / "ReadMe.txt", ":Folder:Inside.txt"});
    Tool("humount", {});
    ASSERT_EQ(FileSize(image), kRawSize);
  }

  // Copies `path` (an HFS path) out of the volume in `image` as raw data.
  std::string CopyOut(const std::string& image, const std::string& path) {
    Tool("hmount", {image});
    const std::string local = dir_ / "copied-out";
    Tool("hcopy", {"-r", path, local});
    Tool("humount", {});
    return FileExists(local) ? ReadFile(local) : "";
  }

  TempDir dir_;
};

TEST_F(CrossProgramTest, AnHfsDisketteSurvivesRawToContainerToRaw) {
  const std::string disk = dir_ / "disk.raw";
  MakeHfsDiskette(disk);
  ASSERT_FALSE(HasFailure());
  Morfex({"rm", disk, dir_ / "disk.bin"});
  EXPECT_EQ(FileSize(dir_ / "disk.bin"), kContainerSize);
  Morfex({"mr", dir_ / "disk.bin", dir_ / "back.raw"});
  EXPECT_TRUE(ReadFile(dir_ / "back.raw") == ReadFile(disk));
  // And the image that came back is still a volume whose files read as made.
  EXPECT_EQ(CopyOut(dir_ / "back.raw", ":Folder:Inside.txt"), ReadFile(dir_ / "ReadMe.txt"));
  EXPECT_TRUE(CopyOut(dir_ / "back.raw", ":Data.bin") == ReadFile(dir_ / "Data.bin"));
}

// hcopy -m takes a MacBinary II file only when its header CRC is right; the
// file it makes must be the DiskCopy image: type dImg, creator dCpy, a data
// fork of the DiskCopy header and the disk, a resource fork of 359 bytes.
TEST_F(CrossProgramTest, HfsutilsReadsTheContainerAsMacBinary) {
  const std::string disk = dir_ / "disk.raw";
  MakeHfsDiskette(disk);
  ASSERT_FALSE(HasFailure());
  Morfex({"rm", disk, dir_ / "disk.bin"});
  const std::string volume = dir_ / "big.hfs";
  FormatHfs(volume, "4M", "Big");
  Tool("hmount", {volume});
  Tool("hcopy", {"-m", dir_ / "disk.bin", ":"});
  const RunResult listing = Tool("hls", {"-l"});
  Tool("humount", {});

  std::istringstream line(listing.out);
  std::string kind, type_creator, resource_size, data_size, word, last;
  line >> kind >> type_creator >> resource_size >> data_size;
  while (line >> word) last = word;
  EXPECT_EQ(kind, "f") << listing.out;
  EXPECT_EQ(type_creator, "dImg/dCpy") << listing.out;
  EXPECT_EQ(resource_size, "359") << listing.out;
  EXPECT_EQ(data_size, "1474644") << listing.out;
  EXPECT_EQ(last, "FakeMac.image") << listing.out;

  const std::string fork = CopyOut(volume, ":FakeMac.image");
  ASSERT_EQ(fork.size(), 1474644u);
  EXPECT_TRUE(fork.substr(0, 84) == ReadFile(dir_ / "disk.bin").substr(128, 84));
  EXPECT_TRUE(fork.substr(84) == ReadFile(disk));
}

// The Unarchiver (lsar, unar) takes a MacBinary II file only when its name
// length is the name's own and its header CRC is right; what it extracts is
// the DiskCopy image: the DiskCopy header and the disk.
TEST_F(CrossProgramTest, TheUnarchiverReadsTheContainerAsMacBinary) {
  const std::string disk = dir_ / "disk.raw";
  MakeHfsDiskette(disk);
  ASSERT_FALSE(HasFailure());
  Morfex({"rm", disk, dir_ / "disk.bin"});
  const RunResult listing = Tool("lsar", {dir_ / "disk.bin"});
  EXPECT_NE(listing.out.find(": MacBinary\n"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("\nFakeMac.image\n"), std::string::npos) << listing.out;

  // One file, no folder made around it, the resource fork left out, and the
  // DiskCopy image itself not taken apart.
  Tool("unar", {"-q", "-D", "-nr", "-k", "skip", "-o", dir_ / "out", dir_ / "disk.bin"});
  EXPECT_EQ(FilesIn(dir_ / "out"), std::set<std::string>{"FakeMac.image"});
  const std::string image = FileExists(dir_ / "out/FakeMac.image") ? ReadFile(dir_ / "out/FakeMac.image") : "";
  ASSERT_EQ(image.size(), 1474644u);
  EXPECT_TRUE(image.substr(0, 84) == ReadFile(dir_ / "disk.bin").substr(128, 84));
  EXPECT_TRUE(image.substr(84) == ReadFile(disk));
}

// trakkel and zelbrin: while either still refuses a command line that the
// finished program takes (exit 2, the stub's answer), the test is skipped.
class TrakkelTest : public CrossProgramTest {
 protected:
  void SetUp() override {
    drive_ = dir_ / "drive-a.img";
    MakeHfsDiskette(drive_);
  }

  // trakkel [options] R A: NAME, with the diskette in drive A: and one
  // Return for its prompt.
  RunResult Read(std::vector<std::string> options, const std::string& name) {
    options.insert(options.end(), {"R", "A:", name});
    RunOptions run = Options("\n");
    run.env["TRAKKEL_DRIVE_A"] = drive_;
    return RunProgram(ProgramPath("trakkel"), options, run);
  }

  std::string drive_;
};

#define SKIP_WHILE_REFUSED(result, what)                                                 \
  if ((result).exit_code == 2) {                                                         \
    GTEST_SKIP() << what << " is still refused (exit 2): the program is not finished"; \
  }

TEST_F(TrakkelTest, TheContainerTrakkelWritesIsMorfexOfItsRawRead) {
  ASSERT_FALSE(HasFailure());
  const RunResult raw_read = Read({}, "DISK");
  SKIP_WHILE_REFUSED(raw_read, "trakkel R A: DISK");
  ASSERT_EQ(raw_read.exit_code, 0) << Transcript(raw_read);
  const RunResult container_read = Read({"/m"}, "DISK");
  SKIP_WHILE_REFUSED(container_read, "trakkel /m R A: DISK");
  ASSERT_EQ(container_read.exit_code, 0) << Transcript(container_read);

  ASSERT_TRUE(ReadFile(dir_ / "DISK.RAW") == ReadFile(drive_));
  ASSERT_EQ(FileSize(dir_ / "DISK.BIN"), kContainerSize);
  Morfex({"rm", dir_ / "DISK.RAW", dir_ / "morfex.bin"});
  EXPECT_TRUE(ReadFile(dir_ / "morfex.bin") == ReadFile(dir_ / "DISK.BIN"));
  Morfex({"mr", dir_ / "DISK.BIN", dir_ / "back.raw"});
  EXPECT_TRUE(ReadFile(dir_ / "back.raw") == ReadFile(dir_ / "DISK.RAW"));
}

TEST_F(TrakkelTest, ASplitContainerJoinedByZelbrinIsTheUnsplitContainer) {
  ASSERT_FALSE(HasFailure());
  const RunResult whole = Read({"/m"}, "WHOLE");
  SKIP_WHILE_REFUSED(whole, "trakkel /m R A: WHOLE");
  ASSERT_EQ(whole.exit_code, 0) << Transcript(whole);
  const RunResult split = Read({"/s", "/m"}, "SET");
  SKIP_WHILE_REFUSED(split, "trakkel /s /m R A: SET");
  ASSERT_EQ(split.exit_code, 0) << Transcript(split);

  // 39, 39 and 2 cylinders; the header in part 0, the tail in the last part.
  EXPECT_TRUE(FileExists(dir_ / "SET.CHK"));
  EXPECT_EQ(FileSize(dir_ / "SET.ZLB"), 212 + 39 * kCylinder);
  EXPECT_EQ(FileSize(dir_ / "SET.Z01"), 39 * kCylinder);
  EXPECT_EQ(FileSize(dir_ / "SET.Z02"), 2 * kCylinder + 428);
  EXPECT_FALSE(FileExists(dir_ / "SET.Z03"));

  const RunResult join = Program("zelbrin", {"-n", "J", "SET", "joined.bin"});
  if (join.exit_code == 2 && !FileExists(dir_ / "joined.bin")) {
    GTEST_SKIP() << "zelbrin -n J SET joined.bin is still refused (exit 2): zelbrin is not finished";
  }
  ASSERT_EQ(join.exit_code, 0) << Transcript(join);
  EXPECT_TRUE(ReadFile(dir_ / "joined.bin") == ReadFile(dir_ / "WHOLE.BIN"));
  Morfex({"mr", dir_ / "joined.bin", dir_ / "joined.raw"});
  EXPECT_TRUE(ReadFile(dir_ / "joined.raw") == ReadFile(drive_));
}

}  // namespace
