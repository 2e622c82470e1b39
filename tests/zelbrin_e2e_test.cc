// zelbrin end to end: the built program run with arguments and standard
// input, its whole standard output compared byte for byte, and the files it
// writes compared with what went in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::FileExists;
using testing_support::FileSize;
using testing_support::FilesIn;
using testing_support::InsertDisk;
using testing_support::InteractiveProgram;
using testing_support::kEndOfInput;
using testing_support::kJoinDone;
using testing_support::kSplitDone;
using testing_support::kZelbrinBanner;
using testing_support::PatternBytes;
using testing_support::ReadFile;
using testing_support::RetryInputfile;
using testing_support::RetryOutput;
using testing_support::RetryOutputfile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// The program's texts, written out here from their definition.
const std::string kUsage =
    "\n Usage:\tZelbrin [options] <mode> <source> <destination>\n\n"
    "\t\tMode:\t\tS\t\tSplit file\n\t\t\t\tJ\t\tJoin file\n\n"
    "\t\tOptions:\t-v<size> (s)\tDisksize (bytes) [727000]\n"
    "\t\t\t\t-b<size>\tBuffer (bytes) [50000]\n"
    "\t\t\t\t-n\t\tNo 'Insert disk'-message\n"
    "\t\t\t\t-e (s)\t\tEstimate number of disks\n\n"
    " (s) = Split mode only (j)= Join mode only \n\n"
    " Examples:\tZelbrin  -v724000 -b800000 S SCOLOR.GIF B:Scolor\n"
    "\t\tZelbrin -b800000 J B:Scolor Macintosh:Pictures/Scolor.gif\n\n";
const std::string kTooFew = "\n To few arguments\n";
const std::string kUnknownOption = "\n Unknown option !\n";
const std::string kNoMemory = "\n Can't allocate memory\n";
const std::string kUnknownMode = "\n Unknown Mode !\n";
const std::string kBadDiskSize = "\n Disksize must be at least 1 byte\n";

// Builds the report that -e prints: `full` disks of `disk_size` bytes, then `rest` disks of
// `rest_size`. The rows pass every figure by hand instead of deriving it. 25 bytes on disks of 10
// give 3 disks, 2 * 10 and 1 * 5. With nothing left over the second line still stands, as 0 * 0.
std::string Estimate(long long size, long long disks, long long full, long long disk_size, long long rest,
                     long long rest_size) {
  return "\n Filesize:        " + std::to_string(size) + "\n Number of disks: " + std::to_string(disks) +
         "\n Split:           " + std::to_string(full) + " * " + std::to_string(disk_size) +
         "\n                  " + std::to_string(rest) + " * " + std::to_string(rest_size) + "\n\n";
}

// Runs the built program with `dir` as its working directory, so relative names in `args` resolve
// there and come back unchanged in the messages. With the default empty input, the first question
// meets end of input at once. A `file_size_limit` such as 500 stops the growth of a written file
// at that many bytes. The default 0 leaves room for whole parts.
RunResult Zelbrin(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = {},
                  long long file_size_limit = 0) {
  RunOptions options;
  options.cwd = dir.path();
  options.input = input;
  options.file_size_limit = file_size_limit;
  return testing_support::RunProgram(testing_support::ProgramPath("zelbrin"), args, options);
}

// ---------------------------------------------------------------------------
// Command lines and their whole output.

struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  // Rows that name another source still get this file, empty when the size is 0.
  std::size_t source_size;  // of the file IN in the working directory
  std::string out;          // after the banner
  // 2 for a command line that is refused, 1 for a source that can't be opened or needs too many
  // disks, 0 for an estimate that was printed.
  int exit_code;
};

// googletest finds this by argument-dependent lookup and shows the row's name in its messages;
// without it, it would dump the raw bytes of the struct. The other case types below have one for
// the same reason.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// Standard input is empty here and the whole output is compared, so a row also proves that its run
// ends before any disk prompt, even where -n isn't given.
TEST_P(CommandLineTest, PrintsExactlyThis) {
  const CommandCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(c.source_size));
  const RunResult result = Zelbrin(dir, c.args);
  // The banner is expected on refused command lines too, ahead of the message.
  EXPECT_EQ(result.out, kZelbrinBanner + c.out);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.err, "");
  // None of these writes anything.
  for (const char* member : {"OUT.CHK", "OUT.ZLB", "OUT"}) EXPECT_FALSE(FileExists(dir / member)) << member;
}

// Rows with two faults pin the order of the checks: -x before X gives the option message and -b0
// before X the memory message, so the mode is judged after both. The last three words are mode,
// source and destination, which is why a trailing -n turns IN.DAT into the mode. In OptionOrder
// -V10 overrides -v5, so 25 bytes need 3 disks. The size in -v1k is read as 1. 32767 disks can
// still be estimated, while 32768 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandCase{"NoArguments", {}, 0, kTooFew + kUsage, 2},
        CommandCase{"TwoArguments", {"S", "IN"}, 0, kTooFew + kUsage, 2},
        CommandCase{"UsageShowsTheDefaultsWhateverTheOptions", {"-v5", "-b7"}, 0, kTooFew + kUsage, 2},
        CommandCase{"UnknownOptionBeforeTheMode", {"-x", "X", "IN", "OUT"}, 0, kUnknownOption, 2},
        CommandCase{"LoneDashIsUnknown", {"-n", "-", "S", "IN", "OUT"}, 0, kUnknownOption, 2},
        CommandCase{"AllocationBeforeTheMode", {"-b0", "X", "IN", "OUT"}, 0, kNoMemory, 2},
        CommandCase{"NegativeBlockSize", {"-b-50000", "S", "IN", "OUT"}, 0, kNoMemory, 2},
        CommandCase{"UnknownMode", {"X", "IN", "OUT"}, 0, kUnknownMode, 2},
        CommandCase{"LongMode", {"split", "IN", "OUT"}, 0, kUnknownMode, 2},
        CommandCase{"DoubledMode", {"SS", "IN", "OUT"}, 0, kUnknownMode, 2},
        CommandCase{"WordAfterTheDestinationShiftsTheRoles", {"S", "IN.DAT", "OUT", "-n"}, 0, kUnknownMode, 2},
        CommandCase{"ZeroDiskSize", {"-v0", "S", "IN", "OUT"}, 10, kBadDiskSize, 2},
        CommandCase{"NegativeDiskSizeEvenForAnEstimate", {"-v-727000", "-e", "S", "IN", "OUT"}, 10,
                    kBadDiskSize, 2},
        CommandCase{"MissingSource", {"-n", "S", "MISSING.DAT", "OUT"}, 0,
                    "\n Can't open inputfile MISSING.DAT\n", 1},
        CommandCase{"MissingSourceEstimate", {"-e", "S", "MISSING.DAT", "OUT"}, 0,
                    "\n Can't open inputfile MISSING.DAT\n", 1},
        // Later options win; candidates without a dash are passed over.
        CommandCase{"OptionOrder", {"-v5", "plain", "-V10", "-Estimate", "s", "IN", "OUT"}, 25,
                    Estimate(25, 3, 2, 10, 1, 5), 0},
        CommandCase{"TrailingCharactersOfASize", {"-v1k", "-e", "S", "IN", "OUT"}, 3, Estimate(3, 3, 3, 1, 0, 0),
                    0},
        CommandCase{"EstimateEmptyFile", {"-e", "S", "IN", "OUT"}, 0, Estimate(0, 0, 0, 727000, 0, 0), 0},
        CommandCase{"EstimateExactMultiple", {"-e", "-v1000", "S", "IN", "OUT"}, 3000,
                    Estimate(3000, 3, 3, 1000, 0, 0), 0},
        CommandCase{"EstimateSmallerThanADisk", {"-e", "S", "IN", "OUT"}, 1000, Estimate(1000, 1, 0, 727000, 1, 1000),
                    0},
        CommandCase{"EstimateOneDiskAndARest", {"-e", "S", "IN", "OUT"}, 727000 + 4321,
                    Estimate(731321, 2, 1, 727000, 1, 4321), 0},
        CommandCase{"EstimateBlockLargerThanADisk", {"-e", "-b5000", "-v1000", "S", "IN", "OUT"}, 2500,
                    Estimate(2500, 3, 2, 1000, 1, 500), 0},
        CommandCase{"EstimateOfTheLargestSet", {"-e", "-v1", "S", "IN", "OUT"}, 32767,
                    Estimate(32767, 32767, 32767, 1, 0, 0), 0},
        CommandCase{"TooManyDisks", {"-n", "-v1", "S", "IN", "OUT"}, 32768,
                    "\n Too many disks: 32768 needed, at most 32767\n", 1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Splits with their prompts, and the joins back.

struct SplitCase {
  std::string name;
  std::vector<std::string> options;
  std::size_t size;
  // They must add up to `size`, and their count is also the number expected in the info file. The
  // test knows four member names, so a row can have at most four parts.
  std::vector<std::size_t> parts;  // the sizes of the parts written
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Splits IN.DAT, checks the prompts, the info file and each part, then joins the set and compares
// the result with the source. The destination is given as OUT.SET and the set is still named OUT,
// because the extension is replaced by each member's own.
TEST_P(SplitTest, WritesTheSetDiskByDiskAndJoinsItBack) {
  const SplitCase& c = GetParam();
  TempDir dir;
  const std::string source = PatternBytes(c.size);
  WriteFile(dir / "IN.DAT", source);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"S", "IN.DAT", "OUT.SET"});
  // One Return for each part and one more. The spare one matters for the empty file: it has no
  // parts, yet its info file still needs disk 1, so a prompt has to be answered.
  const std::string returns(c.parts.size() + 1, '\n');

  RunResult split = Zelbrin(dir, args, returns);
  std::string prompts = InsertDisk(1);
  // Starts at the second part, because the info file and part 0 share disk 1 and its single
  // prompt. Three parts therefore give prompts 1, 2 and 3.
  for (std::size_t k = 1; k < c.parts.size(); ++k) prompts += InsertDisk(static_cast<int>(k) + 1);
  EXPECT_EQ(split.out, kZelbrinBanner + prompts + kSplitDone);
  EXPECT_EQ(split.exit_code, 0);
  // The info file ends in a space with no line end. An empty source gives a count of 0.
  EXPECT_EQ(ReadFile(dir / "OUT.CHK"), "NUMBEROFDISKS = " + std::to_string(c.parts.size()) + " ");
  const std::vector<std::string> names = {"OUT.ZLB", "OUT.Z01", "OUT.Z02", "OUT.Z03"};
  std::size_t offset = 0;
  // Goes through all four names, not just the expected parts, so that a part too many is noticed
  // as well. For parts of 1000, 1000 and 500 bytes the offsets are 0, 1000 and 2000.
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k < c.parts.size()) {
      EXPECT_EQ(ReadFile(dir / names[k]), source.substr(offset, c.parts[k])) << names[k];
      offset += c.parts[k];
    } else {
      EXPECT_FALSE(FileExists(dir / names[k])) << names[k];
    }
  }

  // Join mode ignores -v and -e; prompts for every disk but the first part's.
  RunResult join = Zelbrin(dir, {"-e", "-v3", "J", "OUT", "BACK.DAT"}, returns);
  prompts = InsertDisk(1);
  for (std::size_t k = 1; k < c.parts.size(); ++k) prompts += InsertDisk(static_cast<int>(k) + 1);
  EXPECT_EQ(join.out, kZelbrinBanner + prompts + kJoinDone);
  EXPECT_EQ(join.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "BACK.DAT"), source);
}

// In BlockLargerThanADisk a block of 5000 bytes could hold the whole source of 2500, so each part
// has to stop at 1000 bytes whatever the block size. BlockSizeOfOne is the other extreme, 700 +
// 700 + 100 bytes with a block of a single byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"EmptyFile", {}, 0, {}},
                      SplitCase{"ExactMultiple", {"-v1000"}, 3000, {1000, 1000, 1000}},
                      SplitCase{"SmallerThanADisk", {}, 1000, {1000}},
                      SplitCase{"DefaultsOneDiskAndARest", {}, 727000 + 123457, {727000, 123457}},
                      SplitCase{"BlockLargerThanADisk", {"-b5000", "-v1000"}, 2500, {1000, 1000, 500}},
                      SplitCase{"BlockSizeOfOne", {"-b1", "-v700"}, 1500, {700, 700, 100}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Split then join, without prompts, at the sizes where blocks and parts meet.
TEST(RoundTripTest, RestoresEveryEdgeSizeByteForByte) {
  const long long disk = 1000;
  // Against a disk of 1000 bytes, 7 leaves 6 bytes over after 142 blocks, 999 leaves a single
  // byte, 1000 fits exactly and 4096 is larger than a whole part.
  for (long long block : {7LL, 999LL, 1000LL, 4096LL}) {
    // Empty, one byte, and one byte either side of a full disk; then an exact multiple, a multiple
    // with a short rest, and 10999 bytes, which need eleven parts and so take the part numbers to
    // two digits.
    for (long long size : {0LL, 1LL, disk - 1, disk, disk + 1, 3 * disk, 3 * disk + 7, 11 * disk - 1}) {
      // Names the pair in any failure below. The ASSERTs end the whole test at the first bad pair,
      // so the trace is what tells which one it was.
      SCOPED_TRACE("block " + std::to_string(block) + " size " + std::to_string(size));
      TempDir dir;
      const std::string source = PatternBytes(static_cast<std::size_t>(size), static_cast<unsigned>(size + block));
      WriteFile(dir / "FILE", source);
      const std::string b = "-b" + std::to_string(block);
      RunResult split = Zelbrin(dir, {"-n", b, "-v" + std::to_string(disk), "S", "FILE", "SET"});
      ASSERT_EQ(split.out, kZelbrinBanner + kSplitDone);
      ASSERT_EQ(split.exit_code, 0);
      RunResult join = Zelbrin(dir, {"-n", b, "J", "SET.ZLB", "JOINED"});
      ASSERT_EQ(join.out, kZelbrinBanner + kJoinDone);
      ASSERT_EQ(join.exit_code, 0);
      EXPECT_EQ(ReadFile(dir / "JOINED"), source);
      // Rounds up: 0 bytes give (0 + 999) / 1000 = 0 parts, 1000 give 1, 1001 give 2 and 3007 give
      // 4.
      const long long parts = (size + disk - 1) / disk;
      EXPECT_EQ(ReadFile(dir / "SET.CHK"), "NUMBEROFDISKS = " + std::to_string(parts) + " ");
      // Part 0 is .ZLB and part 1 is .Z01, so .Z10 is the eleventh part. Among these sizes 10999
      // alone reaches it.
      EXPECT_EQ(FileExists(dir / "SET.Z10"), parts > 10);
    }
  }
}

// The folder has 154 characters and the file names more than 200, so each path passes 350. Every
// component stays below 255, the usual limit of a file system, so a failure here comes from how
// the program handles names.
TEST(RoundTripTest, NamesOfAnyLength) {
  TempDir dir;
  const std::string folder = std::string(150, 'd') + ".DIR";
  ASSERT_EQ(mkdir((dir / folder).c_str(), 0777), 0);
  const std::string base = folder + "/" + std::string(200, 'n');
  const std::string source = PatternBytes(2500);
  WriteFile(dir / (base + ".SRC"), source);
  RunResult split = Zelbrin(dir, {"-n", "-v1000", "S", base + ".SRC", base + ".OUT"});
  EXPECT_EQ(split.out, kZelbrinBanner + kSplitDone);
  // The third part starts at byte 2000 and holds the last 500. Its name shows that .OUT was
  // replaced and the long base kept whole.
  EXPECT_EQ(ReadFile(dir / (base + ".Z02")), source.substr(2000));
  RunResult join = Zelbrin(dir, {"-n", "J", base + ".CHK", base + ".JOINED"});
  EXPECT_EQ(join.out, kZelbrinBanner + kJoinDone);
  EXPECT_EQ(ReadFile(dir / (base + ".JOINED")), source);
}

// /dev/shm when it is a file system other than the one the tests write in
// (a tmpfs, where the test directory is on a disk): between two file systems
// copy_file_range copies nothing, and the bytes go through zelbrin's pipe.
bool SecondFileSystem(const TempDir& dir) {
  // The order of the conditions matters: each structure is read after its own stat has succeeded.
  // A missing /dev/shm gives false, and the tests that need a second file system are skipped.
  // Different st_dev values mean different file systems.
  struct stat here, shm;
  return stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && stat(dir.path().c_str(), &here) == 0 &&
         here.st_dev != shm.st_dev;
}

// The same prompts, messages and files whichever way the bytes go: to
// another file system, back from it, and within it.
TEST(RoundTripTest, AcrossFileSystems) {
  TempDir dir;
  // Checked before `other` is made, since that directory has to be created inside /dev/shm.
  if (!SecondFileSystem(dir)) GTEST_SKIP() << "/dev/shm is no second file system";
  TempDir other("/dev/shm");
  // Two full disks at the default size of 727000 bytes and a third of 4321.
  const std::string source = PatternBytes(2 * 727000 + 4321);
  WriteFile(dir / "IN", source);
  RunResult split = Zelbrin(dir, {"S", "IN", other / "SET"}, "\n\n\n");
  EXPECT_EQ(split.out, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kSplitDone);
  EXPECT_EQ(ReadFile(other / "SET.ZLB"), source.substr(0, 727000));
  EXPECT_EQ(ReadFile(other / "SET.Z01"), source.substr(727000, 727000));
  EXPECT_EQ(ReadFile(other / "SET.Z02"), source.substr(2 * 727000));

  RunResult join = Zelbrin(dir, {"J", other / "SET", "JOINED"}, "\n\n\n");
  EXPECT_EQ(join.out, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kJoinDone);
  EXPECT_EQ(ReadFile(dir / "JOINED"), source);

  // Source and destination are both in `other`, so this join stays within the second file system.
  // With -n it expects no prompts.
  RunResult within = Zelbrin(dir, {"-n", "J", other / "SET", other / "JOINED"});
  EXPECT_EQ(within.out, kZelbrinBanner + kJoinDone);
  EXPECT_EQ(ReadFile(other / "JOINED"), source);
}

// 2100 bytes make parts of 1000, 1000 and 100. The extension of the name given is dropped, so
// starting from SET.Z02 still joins from part 0. JOINED exists from the second turn on, and an
// existing destination is replaced without a question.
TEST(JoinTest, ASetNamedByItsBaseOrAnyMemberJoinsAlike) {
  TempDir dir;
  const std::string source = PatternBytes(2100);
  WriteFile(dir / "FILE", source);
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "FILE", "SET"}).exit_code, 0);
  for (const char* name : {"SET", "SET.CHK", "SET.ZLB", "SET.Z02"}) {
    RunResult join = Zelbrin(dir, {"-n", "-b333", "J", name, "JOINED"});
    EXPECT_EQ(join.out, kZelbrinBanner + kJoinDone) << name;
    EXPECT_EQ(ReadFile(dir / "JOINED"), source) << name;
  }
}

// The imager writes its split sets with an info file of its own words.
TEST(JoinTest, JoinsASetTheImagerWrote) {
  TempDir dir;
  const std::string image = testing_support::PatternDisk();
  // 718848 bytes. The image has 80 such cylinders, so two parts take 78 of them and the third
  // holds the last 2, 36864 bytes.
  const std::size_t part = 39 * 18432;  // the imager's split size in whole cylinders
  // Other words and a line end where zelbrin writes a space: the count has to be found without
  // relying on zelbrin's own wording.
  WriteFile(dir / "DISK.CHK", "Number_of_disks = 3\n");
  WriteFile(dir / "DISK.ZLB", image.substr(0, part));
  WriteFile(dir / "DISK.Z01", image.substr(part, part));
  WriteFile(dir / "DISK.Z02", image.substr(2 * part));
  // The count in the info file decides where the join ends, not which files happen to exist. If
  // this part were read, its text would show up at the end of DISK.RAW.
  WriteFile(dir / "DISK.Z03", "beyond the count, never read");
  RunResult join = Zelbrin(dir, {"J", "DISK", "DISK.RAW"}, "\n\n\n");
  EXPECT_EQ(join.out, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kJoinDone);
  EXPECT_EQ(join.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "DISK.RAW"), image);
}

// Parts needn't be equal or full. With a block of 5 bytes, the empty part adds nothing, "ab" is
// shorter than one block, and the last part takes 5 bytes and then 3. An empty part must not be
// taken for the end of the set.
TEST(JoinTest, EmptyAndShortPartsAddWhatTheyHold) {
  TempDir dir;
  WriteFile(dir / "SET.CHK", "NUMBEROFDISKS = 3 ");
  WriteFile(dir / "SET.ZLB", "");
  WriteFile(dir / "SET.Z01", "ab");
  WriteFile(dir / "SET.Z02", "cdefghij");
  RunResult join = Zelbrin(dir, {"-n", "-b5", "J", "SET", "JOINED"});
  EXPECT_EQ(join.out, kZelbrinBanner + kJoinDone);
  EXPECT_EQ(ReadFile(dir / "JOINED"), "abcdefghij");
}

// A join's destination that can't be opened ends the run at once. There is no retry question,
// unlike for a missing info file or part.
TEST(JoinTest, DestinationThatCanNotBeCreated) {
  TempDir dir;
  WriteFile(dir / "SET.CHK", "NUMBEROFDISKS = 1 ");
  WriteFile(dir / "SET.ZLB", "abc");
  RunResult join = Zelbrin(dir, {"-n", "J", "SET", "NODIR/JOINED"});
  EXPECT_EQ(join.out, kZelbrinBanner + "\n Can't open outputfile NODIR/JOINED\n");
  EXPECT_EQ(join.exit_code, 1);
}

// The prompt for disk 1 comes before the info file is looked at, hence the one Return. A directory
// in its place ends the run, where a missing info file would bring the retry question. JOINED must
// not exist, as the destination is created after the info file has been read.
TEST(JoinTest, InfoFileThatIsADirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "SET.CHK").c_str(), 0777), 0);
  RunResult join = Zelbrin(dir, {"J", "SET", "JOINED"}, "\n");
  EXPECT_EQ(join.out, kZelbrinBanner + InsertDisk(1) +
                          "\n Can't open inputfile SET.CHK: it is not a regular file\n");
  EXPECT_EQ(join.exit_code, 1);
  EXPECT_FALSE(FileExists(dir / "JOINED"));
}

// A set named by a folder alone would be hidden members ".CHK", ".ZLB"
// there; on Windows "\" ends a folder too, and "C:" is drive C's current
// folder (tests/zelbrin_faults_e2e_test.cc has "" and "dir/").
TEST(JoinTest, ASetNamedByAFolderAloneIsRefused) {
#ifdef _WIN32
  const std::vector<std::string> names = {"dir/", "dir\\", "C:"};
#else
  const std::vector<std::string> names = {"dir/"};
#endif
  TempDir dir;
  WriteFile(dir / "FILE", "abc");
  ASSERT_EQ(mkdir((dir / "dir").c_str(), 0777), 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const RunResult split = Zelbrin(dir, {"-n", "S", "FILE", name});
    EXPECT_EQ(split.out, kZelbrinBanner + "\n No file name in \"" + name + "\"\n");
    EXPECT_EQ(split.exit_code, 1);
    const RunResult join = Zelbrin(dir, {"-n", "J", name, "JOINED"});
    EXPECT_EQ(join.out, kZelbrinBanner + "\n No file name in \"" + name + "\"\n");
    EXPECT_EQ(join.exit_code, 1);
  }
  // The refused splits and joins must leave no member behind, neither beside the folder nor, as
  // the next check shows, hidden inside it.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"FILE", "dir"}));
  EXPECT_EQ(FilesIn(dir / "dir"), std::set<std::string>{});
}

// What the info file's count may hold: tests/zelbrin_faults_e2e_test.cc
// (SplitSetFaults, the InfoFile rows), with every file checked.

// ---------------------------------------------------------------------------
// Retry questions answered through standard input.

struct RetryCase {
  std::string name;
  // A directory makes opening the member for writing fail for every user, root included, which
  // permission bits would not.
  std::vector<std::string> blocked;  // directories standing where these members go
  std::vector<std::string> args;
  // What the user types, all of it ready from the start. A disk prompt takes a single character,
  // and a retry question takes an answer such as R or Q. The line end after an answer is left over
  // for whatever is asked next.
  std::string input;
  std::string out;  // after the banner
  // Checked after the run, so a row can show which members were finished before it stopped.
  std::vector<std::pair<std::string, long long>> sizes;  // -1: the file must not exist
};

void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class RetryTest : public ::testing::TestWithParam<RetryCase> {};

// In the working directory: the source IN of 2500 bytes and the set GOOD
// made from it in parts of 1000 bytes, with its disk 3 part GOOD.Z02 missing.
TEST_P(RetryTest, AnswersDecide) {
  // The set is made with three parts of 1000, 1000 and 500 bytes. With GOOD.Z02 gone, a join gets
  // through 2000 bytes before it has to ask.
  const RetryCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(2500));
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "IN", "GOOD"}).exit_code, 0);
  ASSERT_EQ(unlink((dir / "GOOD.Z02").c_str()), 0);
  for (const std::string& member : c.blocked) ASSERT_EQ(mkdir((dir / member).c_str(), 0777), 0);
  RunResult result = Zelbrin(dir, c.args, c.input);
  EXPECT_EQ(result.out, kZelbrinBanner + c.out);
  // The same for every row, because each one ends in a quit or at end of input, and both count as
  // failure.
  EXPECT_EQ(result.exit_code, 1);
  for (const auto& [name, size] : c.sizes) EXPECT_EQ(FileSize(dir / name), size) << name;
}

// Answers work in either case and as whole words. A retry goes back to the prompt of the disk
// concerned, except for part 0, which is tried again without one because disk 1 is already in. Its
// info file is complete by then: "NUMBEROFDISKS = 3 " is 18 bytes. The last, shorter part asks
// with a text of its own, RetryOutput. In the joins, JOINED doesn't exist until the info file has
// been read, hence -1 where that is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryTest,
    ::testing::Values(
        RetryCase{"InfoFileQuit",
                  {"OUT.CHK"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\nQ\n",
                  InsertDisk(1) + RetryOutputfile("OUT.CHK"),
                  {{"OUT.ZLB", -1}}},
        // The line end after each retry answer satisfies the prompt for disk 1 at once.
        RetryCase{"InfoFileRetriedUntilQuit",
                  {"OUT.CHK"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\nR\nretry\nquit\n",
                  InsertDisk(1) + RetryOutputfile("OUT.CHK") + InsertDisk(1) +
                      RetryOutputfile("OUT.CHK") + InsertDisk(1) + RetryOutputfile("OUT.CHK"),
                  {{"OUT.ZLB", -1}}},
        RetryCase{"EndOfInputQuits",
                  {"OUT.CHK"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\nR\n",
                  InsertDisk(1) + RetryOutputfile("OUT.CHK") + InsertDisk(1) +
                      RetryOutputfile("OUT.CHK") + kEndOfInput,
                  {{"OUT.ZLB", -1}}},
        RetryCase{"EndOfInputQuitsWithoutPrompts",
                  {"OUT.CHK"},
                  {"-n", "-v1000", "S", "IN", "OUT"},
                  "",
                  RetryOutputfile("OUT.CHK") + kEndOfInput,
                  {}},
        RetryCase{"PartZeroRetriedWithoutAPrompt",
                  {"OUT.ZLB"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\nR\nQ\n",
                  InsertDisk(1) + RetryOutputfile("OUT.ZLB") + RetryOutputfile("OUT.ZLB"),
                  {{"OUT.CHK", 18}, {"OUT.Z01", -1}}},
        RetryCase{"LaterPartRetriedWithItsPrompt",
                  {"OUT.Z01"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\n\nR\nq\n",
                  InsertDisk(1) + InsertDisk(2) + RetryOutputfile("OUT.Z01") + InsertDisk(2) +
                      RetryOutputfile("OUT.Z01"),
                  {{"OUT.ZLB", 1000}, {"OUT.Z02", -1}}},
        RetryCase{"RemainderPartHasItsOwnQuestion",
                  {"OUT.Z02"},
                  {"-v1000", "S", "IN", "OUT"},
                  "\n\n\nQ\n",
                  InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + RetryOutput("OUT.Z02"),
                  {{"OUT.Z01", 1000}}},
        RetryCase{"InfoFileMissingQuitCreatesNothing",
                  {},
                  {"J", "NONE.ZLB", "JOINED"},
                  "\nQ\n",
                  InsertDisk(1) + RetryInputfile("NONE.CHK"),
                  {{"JOINED", -1}}},
        RetryCase{"InfoFileMissingUntilEndOfInput",
                  {},
                  {"J", "NONE", "JOINED"},
                  "\nR\n",
                  InsertDisk(1) + RetryInputfile("NONE.CHK") + InsertDisk(1) +
                      RetryInputfile("NONE.CHK") + kEndOfInput,
                  {{"JOINED", -1}}},
        // A quit keeps the parts joined so far.
        RetryCase{"PartMissingQuit",
                  {},
                  {"J", "GOOD", "JOINED"},
                  "\n\n\nQ\n",
                  InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + RetryInputfile("GOOD.Z02"),
                  {{"JOINED", 2000}}},
        RetryCase{"PartMissingWithoutPrompts",
                  {},
                  {"-n", "J", "GOOD", "JOINED"},
                  "r\nQ\n",
                  RetryInputfile("GOOD.Z02") + RetryInputfile("GOOD.Z02"),
                  {{"JOINED", 2000}}}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Retries answered while the program waits, so a member can appear between
// the question and the answer.

// zelbrin started in `dir`, answered as the user would.
std::unique_ptr<InteractiveProgram> Session(const TempDir& dir, const std::vector<std::string>& args) {
  // No input is set here: the answers go in through Send while the program runs, so a test can
  // change files between a question and its answer.
  RunOptions options;
  options.cwd = dir.path();
  return std::make_unique<InteractiveProgram>(testing_support::ProgramPath("zelbrin"), args, options);
}

TEST(RetryWhileWaitingTest, InfoFileCreatedAfterItsDirectoryIsMade) {
  TempDir dir;
  const std::string source = PatternBytes(1500);
  WriteFile(dir / "IN", source);
  // NEW doesn't exist yet, so the info file can't be created and the question has to come.
  const auto session = Session(dir, {"-v1000", "S", "IN", "NEW/OUT"});
  ASSERT_TRUE(session->Send("\n"));
  // Waiting for the question before making the folder fixes the order. Without it the folder could
  // be there at the first attempt, and the question would never be asked.
  ASSERT_TRUE(session->WaitFor(RetryOutputfile("NEW/OUT.CHK"))) << session->out();
  ASSERT_EQ(mkdir((dir / "NEW").c_str(), 0777), 0);
  // The answer's line end satisfies the prompt for disk 1 again; disk 2
  // waits for a Return of its own.
  ASSERT_TRUE(session->Send("R\n"));
  ASSERT_TRUE(session->WaitFor(InsertDisk(2))) << session->out();
  ASSERT_TRUE(session->Send("\n"));
  const RunResult result = session->Finish();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kZelbrinBanner + InsertDisk(1) + RetryOutputfile("NEW/OUT.CHK") +
                            InsertDisk(1) + InsertDisk(2) + kSplitDone);
  // 1500 bytes on disks of 1000 make two parts, of 1000 and 500 bytes.
  EXPECT_EQ(ReadFile(dir / "NEW/OUT.ZLB") + ReadFile(dir / "NEW/OUT.Z01"), source);
}

TEST(RetryWhileWaitingTest, MissingPartJoinedOnceItIsThere) {
  TempDir dir;
  const std::string source = PatternBytes(3500);
  WriteFile(dir / "IN", source);
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "IN", "SET"}).exit_code, 0);
  // Kept to be put back once the program has asked for it. The source has four parts, so the gap
  // is at disk 3 and one more disk follows it.
  const std::string part2 = ReadFile(dir / "SET.Z02");
  ASSERT_EQ(unlink((dir / "SET.Z02").c_str()), 0);
  const auto session = Session(dir, {"J", "SET", "JOINED"});
  // Typed ahead: one character for each of the first three prompts.
  ASSERT_TRUE(session->Send("ab\n"));
  // By now "a" has answered disk 1, "b" disk 2 and the line end disk 3. The part is restored after
  // the question has appeared, so the first attempt is certain to have failed.
  ASSERT_TRUE(session->WaitFor(RetryInputfile("SET.Z02"))) << session->out();
  WriteFile(dir / "SET.Z02", part2);
  // R brings the prompt for disk 3 back, and the line end after it answers that prompt. Disk 4
  // then needs a Return of its own.
  ASSERT_TRUE(session->Send("R\n"));
  ASSERT_TRUE(session->WaitFor(InsertDisk(4))) << session->out();
  ASSERT_TRUE(session->Send("\n"));
  const RunResult result = session->Finish();
  EXPECT_EQ(result.exit_code, 0);
  // Disk 3 is asked for twice, before and after the question. The join then goes on from the part
  // that was missing, and the parts already joined are not added again.
  EXPECT_EQ(result.out, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) +
                            RetryInputfile("SET.Z02") + InsertDisk(3) + InsertDisk(4) + kJoinDone);
  EXPECT_EQ(ReadFile(dir / "JOINED"), source);
}

// ---------------------------------------------------------------------------
// Failures that end the run: reported with the file's name, no closing line.

TEST(FullDestinationTest, SplitStopsAtTheFirstPartThatDoesNotFit) {
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(3000));
  // With blocks of 300 bytes the first fits under the limit of 500 and the second fits for 200
  // bytes, so the part ends at exactly 500. The info file, at 18 bytes, is below the limit and is
  // written first, with the full count of 3.
  RunResult split = Zelbrin(dir, {"-n", "-v1000", "-b300", "S", "IN", "OUT"}, "", 500);
  EXPECT_EQ(split.out, kZelbrinBanner + "\n Write error on OUT.ZLB: File too large\n");
  EXPECT_EQ(split.exit_code, 1);
  EXPECT_EQ(ReadFile(dir / "OUT.CHK"), "NUMBEROFDISKS = 3 ");
  EXPECT_EQ(FileSize(dir / "OUT.ZLB"), 500);
  EXPECT_FALSE(FileExists(dir / "OUT.Z01"));
}

// The file-size limit met on another file system is reported as when it is
// met within one.
TEST(FullDestinationTest, SplitOntoAnotherFileSystem) {
  TempDir dir;
  // As above, the check must come before a directory is made in /dev/shm.
  if (!SecondFileSystem(dir)) GTEST_SKIP() << "/dev/shm is no second file system";
  TempDir other("/dev/shm");
  WriteFile(dir / "IN", PatternBytes(3000));
  RunResult split = Zelbrin(dir, {"-n", "-v1000", "-b300", "S", "IN", other / "OUT"}, "", 500);
  EXPECT_EQ(split.out,
            kZelbrinBanner + "\n Write error on " + (other / "OUT.ZLB") + ": File too large\n");
  EXPECT_EQ(split.exit_code, 1);
  EXPECT_EQ(FileSize(other / "OUT.ZLB"), 500);
  EXPECT_FALSE(FileExists(other / "OUT.Z01"));
}

TEST(FullDestinationTest, JoinReportsTheDestination) {
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(3000));
  // The set is made without a limit. The limit of 1500 on the join is then met halfway through the
  // second part, and the message must name the file being written, not the part being read.
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "IN", "SET"}).exit_code, 0);
  RunResult join = Zelbrin(dir, {"-n", "J", "SET", "JOINED"}, "", 1500);
  EXPECT_EQ(join.out, kZelbrinBanner + "\n Write error on JOINED: File too large\n");
  EXPECT_EQ(join.exit_code, 1);
}

TEST(FullDestinationTest, FullDisketteAtALaterPart) {
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(3000));
  // Every write to /dev/full fails with "No space left on device", so this link makes disk 2 a
  // full one while disk 1 is written normally. A failed write ends the run without a retry
  // question, unlike a failed open.
  ASSERT_EQ(symlink("/dev/full", (dir / "OUT.Z01").c_str()), 0);
  RunResult split = Zelbrin(dir, {"-n", "-v1000", "S", "IN", "OUT"});
  EXPECT_EQ(split.out, kZelbrinBanner + "\n Write error on OUT.Z01: No space left on device\n");
  EXPECT_EQ(split.exit_code, 1);
  EXPECT_EQ(FileSize(dir / "OUT.ZLB"), 1000);
  EXPECT_FALSE(FileExists(dir / "OUT.Z02"));
}

TEST(FullDestinationTest, InfoFileThatCanNotBeWritten) {
  TempDir dir;
  WriteFile(dir / "IN", PatternBytes(10));
  // Even these few bytes must have their write error noticed, and before any part is started.
  ASSERT_EQ(symlink("/dev/full", (dir / "OUT.CHK").c_str()), 0);
  RunResult split = Zelbrin(dir, {"-n", "S", "IN", "OUT"});
  EXPECT_EQ(split.out, kZelbrinBanner + "\n Write error on OUT.CHK: No space left on device\n");
  EXPECT_EQ(split.exit_code, 1);
  EXPECT_FALSE(FileExists(dir / "OUT.ZLB"));
}

#ifndef _WIN32
// A pipe holds no size to split by or to measure a part with, and is
// refused as no regular file, whether or not a writer waits at its other
// end (without one, opening it would wait for ever).
class PipeWriter {
 public:
  explicit PipeWriter(const std::string& path) : path_(path) {
    // A constructor can't use the ASSERT macros, so a failure is thrown and fails the test that
    // way.
    if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
    pid_ = fork();
    if (pid_ == 0) {
      // Blocks in the child until something opens the pipe for reading, either the program under
      // test or the destructor.
      const int fd = open(path.c_str(), O_WRONLY);
      // The negation and cast quiet the warning about an unused result; whether the data arrives
      // doesn't matter to the tests.
      if (fd >= 0) (void)!write(fd, "data", 4);
      // Leaves without running exit handlers or destructors. The child is a copy of the test
      // process, and a normal exit could flush its buffered output a second time.
      _exit(0);
    }
  }
  // The writer may still wait for a reader (the program under test refused
  // the pipe before the writer got to open it): opening the reading end
  // releases it, so the test never hangs on a lost race.
  ~PipeWriter() {
    // With O_NONBLOCK, opening the reading end returns at once even if no writer is there.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader stays open until the child has ended. If it were closed first, a child that had
    // not yet reached its open would wait for a reader again, and this call with it.
    waitpid(pid_, nullptr, 0);
    if (reader >= 0) close(reader);
  }

 private:
  std::string path_;
  pid_t pid_;
};

TEST(UnreadableMemberTest, ASourceThatIsAPipe) {
  TempDir dir;
  // Declared after `dir`, so it is destroyed first and its destructor can still open the pipe by
  // its path.
  PipeWriter writer(dir / "PIPE");
  RunResult split = Zelbrin(dir, {"-n", "S", "PIPE", "OUT"});
  EXPECT_EQ(split.out, kZelbrinBanner + "\n Can't open inputfile PIPE: it is not a regular file\n");
  EXPECT_EQ(split.exit_code, 1);
  EXPECT_FALSE(FileExists(dir / "OUT.CHK"));
}

TEST(UnreadableMemberTest, APartThatIsAPipe) {
  TempDir dir;
  WriteFile(dir / "SET.CHK", "NUMBEROFDISKS = 2 ");
  // Part 0 is an ordinary file and is joined before the pipe is reached, so its three bytes stay
  // in JOINED after the run fails.
  WriteFile(dir / "SET.ZLB", "abc");
  PipeWriter writer(dir / "SET.Z01");
  RunResult join = Zelbrin(dir, {"-n", "J", "SET", "JOINED"});
  EXPECT_EQ(join.out,
            kZelbrinBanner + "\n Can't open inputfile SET.Z01: it is not a regular file\n");
  EXPECT_EQ(join.exit_code, 1);
  EXPECT_EQ(ReadFile(dir / "JOINED"), "abc");
}
#endif  // _WIN32

// A directory can't be opened as a file to split or as a part to join.
TEST(UnreadableMemberTest, DirectoriesAreNotFiles) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "FOLDER").c_str(), 0777), 0);
  // An estimate has to open the source for its size, so the folder is refused with -e as well.
  RunResult split = Zelbrin(dir, {"-e", "S", "FOLDER", "OUT"});
  EXPECT_EQ(split.out, kZelbrinBanner + "\n Can't open inputfile FOLDER\n");
  EXPECT_EQ(split.exit_code, 1);

  WriteFile(dir / "SET.CHK", "NUMBEROFDISKS = 1 ");
  ASSERT_EQ(mkdir((dir / "SET.ZLB").c_str(), 0777), 0);
  // As a part, a directory brings the retry question that a missing part does, so the run needs
  // the Q to end.
  RunResult join = Zelbrin(dir, {"-n", "J", "SET", "JOINED"}, "Q\n");
  EXPECT_EQ(join.out, kZelbrinBanner + RetryInputfile("SET.ZLB"));
  EXPECT_EQ(join.exit_code, 1);
}

// ---------------------------------------------------------------------------
// Nothing written destroys the input.

struct SameFileCase {
  std::string name;
  // A hard link is the same file under an unrelated name, so comparing paths would not reveal it.
  std::vector<std::string> links;  // hard links to the file SOURCE made first
  std::vector<std::string> args;
  std::string out;  // after the banner
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class SameFileTest : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileTest, IsRefusedBeforeAnythingIsWritten) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  const std::string source = PatternBytes(2500);
  WriteFile(dir / "SOURCE", source);
  for (const std::string& link : c.links) ASSERT_EQ(::link((dir / "SOURCE").c_str(), (dir / link).c_str()), 0);
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "SOURCE", "SET"}).exit_code, 0);
  // Saved because one row tries to join onto this very part, which must come through unchanged.
  const std::string part1 = ReadFile(dir / "SET.Z01");
  RunResult result = Zelbrin(dir, c.args);
  EXPECT_EQ(result.out, kZelbrinBanner + c.out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(ReadFile(dir / "SOURCE"), source);
  EXPECT_EQ(ReadFile(dir / "SET.CHK"), "NUMBEROFDISKS = 3 ");
  EXPECT_EQ(ReadFile(dir / "SET.Z01"), part1);
  for (const std::string member : {"OUT.CHK", "OUT.ZLB", "OUT.Z01"}) {
    // Members that the row made as links exist from the start. The others must not exist, which
    // shows that the refusal came before the first member was written.
    if (std::find(c.links.begin(), c.links.end(), member) == c.links.end()) {
      EXPECT_FALSE(FileExists(dir / member)) << member;
    }
  }
}

// The 2500 bytes at 1000 a disk make OUT.Z02 the last part, so SplitOntoALaterPart needs every
// destination checked before the first is written. "./SET.CHK" reaches a member by another
// spelling of its path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileTest,
    ::testing::Values(
        SameFileCase{"SplitOntoItsOwnPartZero", {"OUT.ZLB"}, {"-n", "S", "OUT.ZLB", "OUT"},
                     "\n Can't open outputfile OUT.ZLB: it is the inputfile\n"},
        SameFileCase{"SplitOntoALaterPart", {"OUT.Z02"}, {"-n", "-v1000", "S", "SOURCE", "OUT"},
                     "\n Can't open outputfile OUT.Z02: it is the inputfile\n"},
        SameFileCase{"SplitOntoTheInfoFile", {"OUT.CHK"}, {"-n", "S", "SOURCE", "OUT"},
                     "\n Can't open outputfile OUT.CHK: it is the inputfile\n"},
        SameFileCase{"JoinOntoAPart", {}, {"-n", "J", "SET", "SET.Z01"},
                     "\n Can't open outputfile SET.Z01: it is a member of the set\n"},
        SameFileCase{"JoinOntoTheInfoFile", {}, {"-n", "J", "SET.ZLB", "./SET.CHK"},
                     "\n Can't open outputfile ./SET.CHK: it is a member of the set\n"}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return info.param.name; });

TEST(SameFileTest, JoinOntoALinkToAPart) {
  TempDir dir;
  WriteFile(dir / "SOURCE", PatternBytes(2500));
  ASSERT_EQ(Zelbrin(dir, {"-n", "-v1000", "S", "SOURCE", "SET"}).exit_code, 0);
  // JOINED and SET.Z02 are now one file. Opening JOINED for writing in the usual way would empty
  // the part before it was read, so its 500 bytes must still be there at the end.
  ASSERT_EQ(link((dir / "SET.Z02").c_str(), (dir / "JOINED").c_str()), 0);
  RunResult join = Zelbrin(dir, {"-n", "J", "SET", "JOINED"});
  EXPECT_EQ(join.out,
            kZelbrinBanner + "\n Can't open outputfile JOINED: it is a member of the set\n");
  EXPECT_EQ(join.exit_code, 1);
  EXPECT_EQ(FileSize(dir / "SET.Z02"), 500);
}

// ---------------------------------------------------------------------------
// A block size that can't be allocated.

#ifndef _WIN32
// An address-space limit set by the shell's ulimit: Linux only.
TEST(AllocationTest, HugeBlockSizeGivesTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not start under an address-space limit";
#endif
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  // The limit is in units of 1024 bytes, so about 300 MB, far below the block of 2000000000 bytes.
  // exec replaces the shell, which makes the exit code the program's own. The mode X is unknown,
  // so the memory message also shows that the block is allocated before the mode is checked.
  const std::string command =
      "ulimit -v 300000 && exec \"" + testing_support::ProgramPath("zelbrin") + "\" -b2000000000 X IN OUT";
  RunResult result = testing_support::RunProgram("/bin/sh", {"-c", command}, options);
  EXPECT_EQ(result.out, kZelbrinBanner + kNoMemory);
  // 1, where the row with -b0 expects 2: this size is acceptable as an argument, and it is the
  // allocation that fails.
  EXPECT_EQ(result.exit_code, 1);
}
#endif  // _WIN32

}  // namespace
