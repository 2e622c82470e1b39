// The converter end to end: the built morfex run on image files, its
// standard output compared byte for byte, and the files it leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"

namespace {

using testing_support::FileExists;
using testing_support::kMorfexBanner;
using testing_support::PatternDisk;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// Compared byte for byte after the banner, so the leading blank line, the spaces and the two
// closing newlines all count.
const std::string kUsage =
    "\n Usage: Morfex <mode> <srcfile> <destfile>\n\n"
    " mode:   rm     Convert raw to Apple DiskCopy (Mbin)\n"
    "         mr     Convert Apple DiskCopy (Mbin) to raw\n\n";
// Each message starts with its own newline because the tests append it straight to kMorfexBanner
// and compare the whole output.
const std::string kCantOpenSrcfile = "\nCan't open srcfile\n";
const std::string kCantOpenDestfile = "\nCan't open destfile\n";
const std::string kSameFile = "\nCan't convert, srcfile and destfile are the same file\n";
const std::string kUnknownMode = "\nUnknown mode!\n";
const std::string kNotAContainer =
    "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n";
const std::string kNotRaw = "\nCan't convert, file is not a raw file\n";

constexpr std::size_t kRawSize = 1474560;
// The container adds a fixed 640 bytes to the raw size: 212 in front and 428 behind, so 212 +
// 1474560 + 428 = 1475200.
constexpr std::size_t kContainerSize = 1475200;

// Each token between spaces becomes one byte, so "00 0D" gives two bytes, while "000D" would give
// only one. Reading stops without an error at the first token that is not hex, which leaves the
// result short.
std::string FromHex(const std::string& hex) {
  std::istringstream in(hex);
  std::string bytes;
  // Needs no starting value, since it is read only after an extraction has succeeded.
  unsigned value;
  while (in >> std::hex >> value) bytes += static_cast<char>(value);
  return bytes;
}

// The 212 bytes in front of the disk: the MacBinary II header, whose name
// length (13, "FakeMac.image") and CRC of bytes 0-123 (89 C4) MacBinary
// readers check, then the DiskCopy 4.2 header.
const std::string kHeader = FromHex(
    "00 0D 46 61 6B 65 4D 61 63 2E 69 6D 61 67 65 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 64 49 6D 67 64 43 70 79 01 00 00 00 00 00 00 "
    "00 00 00 00 16 80 54 00 00 01 67 AC EF A8 04 AC "
    "EF A8 07 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 81 81 89 C4 00 00 "
    "06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 16 80 00 00 00 00 00 A4 70 6C A6 00 00 00 00 "
    "03 02 01 00");

// The 428 bytes behind the disk: fill, the resource fork, fill.
const std::string kTail = FromHex(
    "F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 "
    "F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 "
    "F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 00 00 01 00 "
    "00 00 01 35 00 00 00 35 00 00 00 32 92 42 A7 2F "
    "3A 02 5A 3F 3C 00 04 A9 A0 2B 5F FF E0 2F 2D FF "
    "E0 4E AD 00 D2 3F 3C F0 61 A9 79 3F 0C 46 61 6B "
    "65 4D 61 63 2E 69 6D 61 67 65 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 AC EF "
    "AC 8A 00 16 80 54 00 00 01 67 2D FF E8 3F 3C 00 "
    "08 48 6D 00 AA 4E AD 00 A2 2F 2D FF E8 2F 3C 00 "
    "FF 00 0C 4E AD 00 9A 2F 2D FF E8 2F 3C 00 FF 00 "
    "0D 4E AD 00 9A 42 A7 3F 3C 00 81 4E BA FE 8C 2B "
    "5F FF 64 3F 3C 00 03 A8 87 3F 3C 00 09 A8 8A 42 "
    "A7 3F 3C 00 83 4E BA FE 72 2B 5F FF 60 2F 2D FF "
    "60 3F 3C 00 03 48 6D 00 B2 4E AD 00 A2 42 A7 3F "
    "3C 00 82 4E BA FE 54 2B 5F FF EC 2F 2D FF EC 3F "
    "3C 00 03 48 6D 00 B2 4E AD 00 A2 42 00 00 00 31 "
    "30 34 2E 32 2C 20 74 61 67 20 63 68 6B 73 75 6D "
    "3D 20 4E 6F 6E 65 2C 20 64 61 74 61 20 63 68 6B "
    "73 75 6D 3D 20 4E 6F 6E 65 00 00 00 00 00 00 00 "
    "00 00 00 01 00 00 00 01 35 00 00 00 35 00 00 00 "
    "32 07 E2 08 94 05 84 00 00 00 1C 00 32 00 00 64 "
    "43 70 79 00 00 00 0A 00 00 FF FF 00 00 00 00 07 "
    "E2 40 18 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 "
    "F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6 F6");

// Every run of the converter goes through here. Arguments are passed as a list, so an empty string
// stays an argument of its own, which the "empty mode" case needs.
RunResult Morfex(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return RunProgram(testing_support::ProgramPath("morfex"), args, options);
}

// For cases that name a file by a relative path, which must resolve inside the test directory and
// not wherever the tests were started.
RunOptions InDirectory(const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  return options;
}

// Makes writing fail at a chosen byte: the program gets "File too large" once its output would
// pass the limit, and the bytes below the limit stay in the file.
RunOptions WithFileSizeLimit(long long limit) {
  RunOptions options;
  options.file_size_limit = limit;
  return options;
}

// A file of `size` bytes that is no image of any disk.
std::string Junk(std::size_t size) {
  // The same size gives the same bytes on every call, so a test can compare a file with a second
  // call instead of keeping a copy. The i / 251 term keeps the pattern from repeating every 256
  // bytes: byte 0 is 0, but byte 256 is 1.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  return bytes;
}

// GoogleTest builds a new fixture object for each test, so files written in dir_ by one test are
// not seen by another, and the tests can run in any order.
class MorfexTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// FromHex stops quietly at a malformed token, so a slip in either table shows up here as a wrong
// length and not only as a puzzling mismatch in the conversion tests.
TEST_F(MorfexTest, TheTemplatesAreTheirSizes) {
  ASSERT_EQ(kHeader.size(), 212u);
  ASSERT_EQ(kTail.size(), 428u);
}

// The content of a container is not examined: the foreign case is junk of the right length, and
// its bytes from 212 on, 1474560 of them, come out as the disk.
TEST_F(MorfexTest, ConvertsEitherWayInEitherCase) {
  const std::string disk = PatternDisk(1);
  const std::string foreign = Junk(kContainerSize);  // any 1475200 bytes pass
  struct Case {
    std::string mode;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"rm", disk, kHeader + disk + kTail},
      {"RM", disk, kHeader + disk + kTail},
      {"mr", kHeader + disk + kTail, disk},
      {"MR", kHeader + disk + kTail, disk},
      {"mr", foreign, foreign.substr(212, kRawSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WriteFile(dir_ / "src", c.source);
    // Written anew for each case, so a successful conversion must also replace a destination that
    // already exists.
    WriteFile(dir_ / "dest", "an older file, longer than nothing");
    const RunResult result = Morfex({c.mode, dir_ / "src", dir_ / "dest"});
    EXPECT_EQ(result.out, kMorfexBanner);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing two strings of about 1.4
    // MB each.
    EXPECT_TRUE(ReadFile(dir_ / "dest") == c.expected);
    EXPECT_TRUE(ReadFile(dir_ / "src") == c.source);
  }
}

// The steps are asserted because each one reads the file the step before it wrote. The second
// container is made from a differently named source into a differently named destination, so
// equality also shows that neither name gets into the bytes.
TEST_F(MorfexTest, RawToContainerAndBackGivesTheSameBytes) {
  const std::string disk = PatternDisk(9);
  WriteFile(dir_ / "disk.raw", disk);
  ASSERT_EQ(Morfex({"rm", dir_ / "disk.raw", dir_ / "disk.bin"}).exit_code, 0);
  ASSERT_EQ(Morfex({"mr", dir_ / "disk.bin", dir_ / "back.raw"}).exit_code, 0);
  EXPECT_TRUE(ReadFile(dir_ / "back.raw") == disk);
  ASSERT_EQ(Morfex({"RM", dir_ / "back.raw", dir_ / "again.bin"}).exit_code, 0);
  EXPECT_TRUE(ReadFile(dir_ / "again.bin") == ReadFile(dir_ / "disk.bin"));
}

// Whatever surrounds the disk must not depend on it, so nothing computed from the disk contents
// may appear there. The last check keeps the test from passing merely because both containers hold
// the same disk.
TEST_F(MorfexTest, ContainersOfTwoDisksDifferOnlyInTheDiskBytes) {
  WriteFile(dir_ / "a.raw", PatternDisk(1));
  WriteFile(dir_ / "b.raw", PatternDisk(2));
  ASSERT_EQ(Morfex({"rm", dir_ / "a.raw", dir_ / "a.bin"}).exit_code, 0);
  ASSERT_EQ(Morfex({"rm", dir_ / "b.raw", dir_ / "b.bin"}).exit_code, 0);
  const std::string a = ReadFile(dir_ / "a.bin");
  const std::string b = ReadFile(dir_ / "b.bin");
  EXPECT_EQ(a.substr(0, 212), b.substr(0, 212));
  EXPECT_EQ(a.substr(212 + kRawSize), b.substr(212 + kRawSize));
  EXPECT_NE(a.substr(212, kRawSize), b.substr(212, kRawSize));
}

// What is at the destination path after a refusal when nothing was there before: no file at all,
// or a file that was created but never written to.
enum class Destination { kMissing, kEmpty };

// Cases with two faults pin the order of the checks: source, then destination, then mode, then
// size. A bad mode with a missing source reports the source, and mode "xy" with a 5-byte source
// reports the mode. An unknown mode exits with 2, the other refusals with 1.
TEST_F(MorfexTest, RefusalsPrintTheirMessageAndLeaveTheDestinationAsSaid) {
  struct Case {
    const char* name;
    std::string mode;
    // Zero is a real value here, an empty source file, and must stay distinct from having no
    // source.
    std::optional<std::size_t> source_size;  // none: no source file
    std::string destination;                 // inside the test directory
    std::string message;
    int exit_code;
    Destination left;
  };
  // Sizes one byte either side of the right one show that the length must match exactly: 1474559
  // and 1474561 are both refused as raw.
  const Case cases[] = {
      {"missing source", "rm", std::nullopt, "dest", kCantOpenSrcfile, 1, Destination::kMissing},
      {"missing source, bad mode", "xx", std::nullopt, "dest", kCantOpenSrcfile, 1,
       Destination::kMissing},
      {"destination directory missing", "rm", kRawSize, "no/dest", kCantOpenDestfile, 1,
       Destination::kMissing},
      {"destination directory missing, bad mode", "Rm", kRawSize, "no/dest", kCantOpenDestfile, 1,
       Destination::kMissing},
      {"mixed case Rm", "Rm", kRawSize, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"mixed case mR", "mR", kContainerSize, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"one letter", "r", kRawSize, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"three letters", "rmm", kRawSize, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"empty mode", "", kRawSize, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"bad mode before bad size", "xy", 5, "dest", kUnknownMode, 2, Destination::kEmpty},
      {"raw one byte short", "rm", kRawSize - 1, "dest", kNotRaw, 1, Destination::kEmpty},
      {"raw one byte long", "rm", kRawSize + 1, "dest", kNotRaw, 1, Destination::kEmpty},
      {"container as raw", "RM", kContainerSize, "dest", kNotRaw, 1, Destination::kEmpty},
      {"empty as raw", "rm", 0, "dest", kNotRaw, 1, Destination::kEmpty},
      {"container one byte short", "mr", kContainerSize - 1, "dest", kNotAContainer, 1,
       Destination::kEmpty},
      {"container one byte long", "mr", kContainerSize + 1, "dest", kNotAContainer, 1,
       Destination::kEmpty},
      {"raw as container", "MR", kRawSize, "dest", kNotAContainer, 1, Destination::kEmpty},
      {"empty as container", "mr", 0, "dest", kNotAContainer, 1, Destination::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, because a "dest" left by an earlier one would spoil the
    // checks for a missing or newly created file.
    TempDir dir;
    // Tests whether a size is given, not whether it is nonzero, so a size of 0 still creates an
    // empty file.
    if (c.source_size) WriteFile(dir / "src", Junk(*c.source_size));
    const RunResult result = Morfex({c.mode, dir / "src", dir / c.destination});
    EXPECT_EQ(result.out, kMorfexBanner + c.message);
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (c.left == Destination::kMissing) {
      // For "no/dest" this also shows that the program does not create the missing directory.
      EXPECT_FALSE(FileExists(dir / c.destination));
    } else {
      EXPECT_EQ(testing_support::FileSize(dir / c.destination), 0);
    }
    if (c.source_size) {
      EXPECT_TRUE(ReadFile(dir / "src") == Junk(*c.source_size));
    }
  }
}

// The mode and the size are tested before the destination is emptied: an
// existing destination of a refused conversion keeps every byte (the swapped
// arguments of "morfex mr games.dsk GAMES.BIN" leave GAMES.BIN whole).
TEST_F(MorfexTest, ARefusedConversionLeavesAnExistingDestinationAsItWas) {
  // Nine bytes fit neither format, so both valid modes get as far as the size check and are
  // refused there.
  WriteFile(dir_ / "src", "too short");
  WriteFile(dir_ / "dest", "what was here before");
  // The destination is deliberately not rewritten between passes: the same bytes must survive all
  // three refusals. The pairs must share one type for the braced list to compile, so the messages
  // have to stay std::string.
  for (const auto& [mode, message] :
       {std::pair{"rm", kNotRaw}, std::pair{"mr", kNotAContainer}, std::pair{"xx", kUnknownMode}}) {
    const RunResult result = Morfex({mode, dir_ / "src", dir_ / "dest"});
    EXPECT_EQ(result.out, kMorfexBanner + message) << mode;
    EXPECT_EQ(ReadFile(dir_ / "dest"), "what was here before") << mode;
  }
}

TEST_F(MorfexTest, OtherArgumentCountsPrintTheUsageAndTouchNoFile) {
  WriteFile(dir_ / "disk.raw", PatternDisk());
  WriteFile(dir_ / "extra", "keep me");
  const std::vector<std::vector<std::string>> argument_lists = {
      {},
      {"rm"},
      {"rm", dir_ / "disk.raw"},
      {"rm", dir_ / "disk.raw", dir_ / "out.bin", dir_ / "extra"},
      {"rm", dir_ / "disk.raw", dir_ / "extra", dir_ / "out.bin", dir_ / "more"},
  };
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(args.size());
    const RunResult result = Morfex(args);
    EXPECT_EQ(result.out, kMorfexBanner + kUsage);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_FALSE(FileExists(dir_ / "out.bin"));
    EXPECT_FALSE(FileExists(dir_ / "more"));
    EXPECT_EQ(ReadFile(dir_ / "extra"), "keep me");
  }
}

// Opening the destination empties it, so a destination that is the source
// under another name is refused before it is opened.
TEST_F(MorfexTest, ADestinationThatIsTheSourceIsRefusedAndTheSourceKept) {
  struct Case {
    const char* name;
    std::string mode;
    std::string source;       // the name the source is given
    std::string destination;  // the other name of the same file
  };
  // The one real file; every other name in the cases leads back to it.
  const std::string real = dir_ / "disk.img";
  const Case cases[] = {
      {"the same spelling", "rm", real, real},
      {"a hard link", "rm", real, dir_ / "hard.img"},
      {"a symbolic link as destination", "rm", real, dir_ / "soft.img"},
      {"a symbolic link as source", "rm", dir_ / "soft.img", real},
      {"another path", "rm", real, dir_.path() + "/sub/.././disk.img"},
      {"a doubled slash", "rm", real, dir_.path() + "//disk.img"},
      {"a relative path", "rm", "disk.img", real},
      {"container, a hard link", "mr", real, dir_ / "hard.img"},
      {"container, a symbolic link", "MR", real, dir_ / "soft.img"},
  };
  // The path "sub/.././disk.img" resolves only if sub exists.
  ASSERT_EQ(::mkdir((dir_ / "sub").c_str(), 0755), 0);
  // The link may be made before its target exists, and it holds for all passes because it refers
  // to a path, not to a particular file.
  ASSERT_EQ(::symlink(real.c_str(), (dir_ / "soft.img").c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image has the right size for its mode, so only the identity of the two files can be the
    // reason for refusal.
    const std::string image = c.mode == "rm" ? PatternDisk(4) : kHeader + PatternDisk(4) + kTail;
    ::unlink((dir_ / "hard.img").c_str());
    WriteFile(real, image);
    // The hard link is removed and made again after the image is written, so it surely names the
    // current file. link() needs an existing source and fails if the new name is already taken.
    ASSERT_EQ(::link(real.c_str(), (dir_ / "hard.img").c_str()), 0);
    const RunResult result = Morfex({c.mode, c.source, c.destination}, InDirectory(dir_.path()));
    EXPECT_EQ(result.out, kMorfexBanner + kSameFile);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(ReadFile(real) == image);
  }
}

TEST_F(MorfexTest, AFullDestinationIsReportedWithItsName) {
  const std::string disk = PatternDisk(6);
  const std::string container = kHeader + disk + kTail;
  WriteFile(dir_ / "disk.raw", disk);
  WriteFile(dir_ / "disk.bin", container);
  struct Case {
    std::string mode;
    std::string source;
    long long limit;  // bytes the destination may hold
    // A reference avoids copying an image into each case; container and disk are declared earlier
    // in the function and so outlive the cases.
    const std::string& expected;
  };
  // The limits rise up to 1475199 and then drop to 32768. As "out" is kept between passes, the
  // fifth case also shows that a longer old file is emptied before writing.
  const Case cases[] = {
      {"rm", dir_ / "disk.raw", 100, container},        // within the header
      {"rm", dir_ / "disk.raw", 212, container},        // the header only
      {"rm", dir_ / "disk.raw", 700000, container},     // within the disk bytes
      {"rm", dir_ / "disk.raw", 1475199, container},    // one byte of the tail missing
      {"mr", dir_ / "disk.bin", 32768, disk},           // one block only
      {"mr", dir_ / "disk.bin", 1474559, disk},         // one byte missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.limit));
    const std::string dest = dir_ / "out";
    const RunResult result = Morfex({c.mode, c.source, dest}, WithFileSizeLimit(c.limit));
    EXPECT_EQ(result.out, kMorfexBanner + "\nWrite error on " + dest + ": File too large\n");
    EXPECT_EQ(result.exit_code, 1);
    const std::string written = ReadFile(dest);
    EXPECT_EQ(written.size(), static_cast<std::size_t>(c.limit));
    // What was written before the failure must be an exact beginning of the full result, with
    // nothing skipped or out of order.
    EXPECT_TRUE(written == c.expected.substr(0, written.size()));
  }
}

// The other side of the boundary from the test above: 1475199 bytes fail and 1475200 succeed, as
// do 1474559 and 1474560 for raw. The second run converts the container made by the first.
TEST_F(MorfexTest, ALimitThatJustHoldsTheResultIsNoFailure) {
  WriteFile(dir_ / "disk.raw", PatternDisk());
  const RunResult to_container =
      Morfex({"rm", dir_ / "disk.raw", dir_ / "disk.bin"}, WithFileSizeLimit(1475200));
  EXPECT_EQ(to_container.out, kMorfexBanner);
  EXPECT_EQ(to_container.exit_code, 0);
  const RunResult to_raw =
      Morfex({"mr", dir_ / "disk.bin", dir_ / "back.raw"}, WithFileSizeLimit(1474560));
  EXPECT_EQ(to_raw.out, kMorfexBanner);
  EXPECT_EQ(to_raw.exit_code, 0);
  EXPECT_TRUE(ReadFile(dir_ / "back.raw") == PatternDisk());
}

// On Linux /dev/full can be opened, but writes to it fail for lack of space, so the error arises
// in writing and not in opening the destination.
TEST_F(MorfexTest, ADeviceWithNoRoomIsReportedWithItsName) {
  WriteFile(dir_ / "disk.raw", PatternDisk());
  const RunResult result = Morfex({"rm", dir_ / "disk.raw", "/dev/full"});
  EXPECT_EQ(result.out, kMorfexBanner + "\nWrite error on /dev/full: No space left on device\n");
  EXPECT_EQ(result.exit_code, 1);
}

}  // namespace
