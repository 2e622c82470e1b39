// The fault matrix: every row runs one of the built programs against one
// fault (no medium, a write-protected or short medium, a full disk, standard
// input at its end at a prompt, a damaged split set or info file, a
// destination that is a source under another name or another device node,
// a FIFO, a standard stream, a stale split set, awkward names) and checks
// the whole standard output and error, the exit status and every file in
// the working directory afterwards: the files the row names hold exactly
// the bytes given, every other file is as it was before the run (the
// sources above all), and no other file appeared. Block devices are loop
// devices over files in that directory. Every run is stopped after
// kTimeoutSeconds, so a program that loops or waits for ever fails its row
// instead of hanging the suite.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/loop_device.h"
#include "tests/support/run_program.h"
#include "tests/support/trakkel_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Expected;
using testing_support::ExpectFiles;
using testing_support::Files;
using testing_support::PatternBytes;
using testing_support::InteractiveProgram;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFails;
using testing_support::ReadProgress;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::Shown;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::WriteFails;
using testing_support::WriteFile;
using testing_support::WriteProgress;

// A 1.44 MB diskette has 80 cylinders of two sides, 18 sectors of 512 bytes a side: 9216 bytes per
// side, 18432 per cylinder, 1474560 in all. Media and expected files are cut in these units, and
// kSide serves to end a medium in the middle of a cylinder.
constexpr std::size_t kCylinder = 18432;
constexpr std::size_t kSide = 9216;
constexpr std::size_t kDiskSize = 80 * kCylinder;

// ---------------------------------------------------------------------------
// Running a program with a deadline.

constexpr int kTimeoutSeconds = 30;
const char kTimeoutTool[] = "/usr/bin/timeout";

// The command line that runs `program` under timeout(1): stopped with
// SIGTERM after kTimeoutSeconds, killed 5 s later if it is still there.
std::vector<std::string> Deadlined(const std::string& program, std::vector<std::string> args) {
  // The words go in front of the program's own arguments: {"rm", "IN.RAW", "OUT.BIN"} for morfex
  // becomes -k 5 30, the path of morfex, rm IN.RAW OUT.BIN. args is a copy, so the caller's list
  // keeps its words.
  args.insert(args.begin(), {"-k", "5", std::to_string(kTimeoutSeconds), ProgramPath(program)});
  return args;
}

// timeout(1) exits with 124 when its SIGTERM ended the program, and the status is 128 + 9 = 137
// when SIGKILL had to follow. The rows expect 0, 1, 2 or 128 plus SIGHUP, SIGINT or SIGTERM, so
// neither value can be mistaken for an expected end.
bool TimedOut(const RunResult& result) {
  return result.exit_code == 124 || result.exit_code == 128 + 9;
}

// Builds one of two command lines, direct or through a shell, runs it with the given options and
// records a failure here when the deadline struck, so callers need to compare just the texts, the
// status and the files.
RunResult RunDeadlined(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options, const std::string& redirections = "") {
  std::vector<std::string> command = args;
  if (!redirections.empty()) {
    // A shell sets up the redirections, then becomes the program.
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "exec \"$@\" " + redirections, "sh", ProgramPath(program)});
    // The shell's words went in first and the deadline's now go before them, which gives -k 5 30
    // /bin/sh -c 'exec "$@" > x.bin' sh, the program's path and its arguments. The word sh becomes
    // $0, so "$@" starts at the path and passes names with blanks or quotes on unchanged. exec
    // keeps the process id, so a signal from timeout reaches the program itself.
    command.insert(command.begin(), {"-k", "5", std::to_string(kTimeoutSeconds)});
  } else {
    command = Deadlined(program, args);
  }
  RunResult result = RunProgram(kTimeoutTool, command, options);
  EXPECT_FALSE(TimedOut(result)) << program << " did not end within " << kTimeoutSeconds << " s";
  return result;
}

// A tool such as mformat, looked up in PATH.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
  RunOptions options;
  // Tools get no answers, so one that asks a question meets the end of its input instead of
  // holding up the suite. Unlike the programs under test, they run without a deadline.
  options.no_input = true;
  options.cwd = cwd;
  return RunProgram("/usr/bin/env", args, options);
}

// env exits with 127 when it can't find mformat, so a missing tool and a failing one both give
// false. The probe runs in a directory of its own, away from the row's files.
bool HaveMtools() {
  TempDir dir;
  return Tool({"mformat", "--version"}, dir.path()).exit_code == 0;
}

// ---------------------------------------------------------------------------
// Contents.

const std::string& Disk() {
  // Built at the first call and kept for the life of the process, since many rows slice or write
  // this same disk. Callers get a reference to the one string.
  static const std::string disk = PatternDisk(0);
  return disk;
}
const std::string& OtherDisk() {
  // A second disk with other bytes than Disk(). Rows put it where the two must be told apart: as
  // the medium that must stay unwritten, as the image an earlier run left, or as the disk swapped
  // in at a prompt.
  static const std::string disk = PatternDisk(7);
  return disk;
}

// Cylinders [from, to) of `disk`.
std::string Cylinders(int from, int to, const std::string& disk = Disk()) {
  // The range is half open: Cylinders(39, 78) takes 718848 bytes from offset 718848, and
  // Cylinders(0, 0) is empty. These are the cuts of a split: 0 to 39, 39 to 78 and 78 to 80, the
  // last holding just 36864 bytes.
  return disk.substr(from * kCylinder, (to - from) * kCylinder);
}

// The container's templates, as the converter writes them around a disk.
struct Templates {
  std::string header;
  std::string tail;
};

// Gets both templates by converting a disk of zeros once and cutting the result around it. Rows
// then wrap other disks in the same two strings, which rests on header and tail not depending on
// the disk's bytes. The rows call this inside their lambdas, so morfex first runs when a row needs
// it, not while the table is being built.
const Templates& Container() {
  static const Templates templates = [] {
    TempDir dir;
    WriteFile(dir / "raw", std::string(kDiskSize, '\0'));
    RunOptions options;
    options.cwd = dir.path();
    options.no_input = true;
    RunDeadlined("morfex", {"rm", "raw", "bin"}, options);
    const std::string bin = ReadFile(dir / "bin");
    // 212 + 1474560 + 428 = 1475200 bytes are expected. At another size both templates stay empty,
    // so container rows fail in their comparison and substr is not asked for an offset past the
    // end.
    if (bin.size() != 212 + kDiskSize + 428) return Templates{};
    return Templates{bin.substr(0, 212), bin.substr(212 + kDiskSize)};
  }();
  return templates;
}
std::string Header() { return Container().header; }
std::string Tail() { return Container().tail; }
std::string ContainerOf(const std::string& disk) { return Header() + disk + Tail(); }


// A relative path of exactly 300 characters ending in `tail`, in two
// directories of 100 characters each (no path component may exceed 255).
std::string LongPath(const std::string& tail) {
  // The two directories and their slashes take 202 characters. With ".img" as tail, 300 - 202 - 4
  // leaves 94 times n, so the last component has 98 characters and the path's first 296 are what
  // remains without its extension.
  const std::string dirs = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
  return dirs + std::string(300 - dirs.size() - tail.size(), 'n') + tail;
}
std::string LongPathDirs() { return std::string(100, 'd') + "/" + std::string(100, 'e'); }
void MakeLongPathDirs(const TempDir& dir) { fs::create_directories(dir / LongPathDirs()); }

// ---------------------------------------------------------------------------
// The programs' texts.

const std::string kReadPrompt = "\nPlease insert a write protected Mac HD disk and hit Return\n\n";
// The expected texts are spelled out here instead of being taken from the programs' headers, so a
// changed wording fails the rows that print it. They are compared byte for byte: "All done." ends
// a read, " All Done" a split and " All done" with two line feeds a join.
const std::string kAllDoneRead = "\nAll done.\n";
const std::string kMorfexBanner = "Morfex V1.0\n";
const std::string kZelbrinBanner =
    "\n Zelbrin v1.32 - splits files across diskettes and joins them\n";
const std::string kSplitDone = "\n All Done\n";
const std::string kJoinDone = "\n All done\n\n";
const std::string kEndOfInput = "\n No answer: end of input, quit\n";
const std::string kCopyInsert = "Please insert disk and hit Return\n";
const std::string kCopyNext = "Please insert next disk and hit Return\n";
const std::string kCopyErase = "Files on this disk will be deleted...\n";
const std::string kCopyInfo = "Copying info file...\n";
const std::string kCopyPlain = "Copying without verify...\n";
const std::string kCopyVerify = "Copying with verify...\n";
const std::string kCopyStopped = "\nNo answer: end of input, copying stopped\n";
const std::string kWriteProtectedB = "\nWrite protect error writing drive B\n";

// trakkel mode R: the read of `cylinder` went well, writing it fails.
std::string WriteToFileFails(int cylinder, const std::string& file) {
  // Rows put ReadProgress(0, n) in front, so for n = 5 the output shows cylinders 0 to 4, then
  // this cylinder 5, then the message. "File too large" is the system's text for a write beyond
  // the file size limit, which the rows use as their full disk.
  return ReadProgress(cylinder, cylinder + 1) + "\nWrite error on " + file + ": File too large\n";
}
std::string MediumTooLarge(const std::string& path, std::size_t size) {
  // path is the drive as the environment names it. Device rows pass "%s", which WithDevice later
  // replaces, since a loop device gets its path only when the row runs.
  return "\nThe disk in drive A: (" + path + ") holds " + std::to_string(size) +
         " bytes, more than a 1.44 MB diskette: nothing written\n";
}
std::string MediumClash(const std::string& file, char drive = 'A') {
  return "\nImage file " + file + " is the disk in drive " + drive + ":, refusing to use it\n";
}
std::string NotAMedium(const std::string& path, char drive = 'A') {
  // The explicit std::string matters: a literal plus a char would move a pointer instead of
  // joining text.
  return std::string("\nDrive ") + drive + ": is " + path +
         ", which is neither an image file nor a block device\n";
}
std::string ImageRefused(const std::string& file, const std::string& why) {
  return "\nImage file " + file + " is " + why + ", refusing to use it\n";
}
std::string RemovedFromAnotherDisk(const std::string& file) {
  return "\nRemoved " + file + ", left from another disk\n";
}
const std::string kStandardOutputFull = "\nWrite error on standard output: No space left on device\n";

// The prompt ends without a line feed and the answers are not echoed into the output, so the
// prompts of a run stand directly behind each other. Disks count from 1 while parts count from 0:
// disk 1 takes the info file and part 0, disk 2 part 1.
std::string InsertDisk(int n) {
  return "\n Please insert disk " + std::to_string(n) + " and press return";
}
// A split asks with these words for its info file and its full parts; the remainder part is asked
// for with the RetryOutput text, so the expected wording depends on which part is blocked.
std::string RetryOutputfile(const std::string& name) {
  return "\n Can't open outputfile " + name + ", enter R to retry, Q to quit:";
}
std::string RetryOutput(const std::string& name) {
  return "\n Can't open output " + name + ", enter R to retry, Q to quit:";
}
std::string RetryInputfile(const std::string& name) {
  return "\n Can't open inputfile " + name + ", enter R to retry, Q to quit:";
}
std::string ZelbrinWriteError(const std::string& name) {
  return "\n Write error on " + name + ": File too large\n";
}
std::string ZelbrinRemoved(const std::string& name) {
  return "\n Removed " + name + ", left from an earlier split\n";
}
std::string ZelbrinNotAFile(const std::string& role, const std::string& name) {
  return "\n Can't open " + role + " " + name + ": it is not a regular file\n";
}

// ---------------------------------------------------------------------------
// Sources the rows start from.

// A set of three parts of 1000, 1000 and 500 bytes, as zelbrin writes it.
const std::string& SetSource() {
  // 2500 bytes at 1000 per disk give two full parts and a remainder, so this one source takes a
  // split through both of its part sizes. At that size the set has four members, info file
  // included.
  static const std::string bytes = PatternBytes(2500, 3);
  return bytes;
}
// Writes by hand the set that SplitOf expects a split to produce, so join rows don't depend on a
// split having worked. The offsets 0, 1000 and 2000 cut the source; the last substr runs to its
// end, 500 bytes.
void MakeSet(const TempDir& dir, const std::string& base = "SET") {
  WriteFile(dir / (base + ".CHK"), "NUMBEROFDISKS = 3 ");
  WriteFile(dir / (base + ".ZLB"), SetSource().substr(0, 1000));
  WriteFile(dir / (base + ".Z01"), SetSource().substr(1000, 1000));
  WriteFile(dir / (base + ".Z02"), SetSource().substr(2000));
}
void MakeSource(const TempDir& dir, const std::string& name = "IN") {
  WriteFile(dir / name, SetSource());
}
// zelbrin -v1000 split of SetSource into `base`.
Expected SplitOf(const std::string& base) {
  return {{base + ".CHK", "NUMBEROFDISKS = 3 "},
          {base + ".ZLB", SetSource().substr(0, 1000)},
          {base + ".Z01", SetSource().substr(1000, 1000)},
          {base + ".Z02", SetSource().substr(2000)}};
}
// trakkel /s read of the whole Disk() into `base`.
Expected ImagerSplitOf(const std::string& base) {
  // trakkel words its info file otherwise than zelbrin and ends it with a line feed, not a blank.
  // A raw part holds 39 cylinders, so 80 cylinders fall into 39, 39 and 2.
  return {{base + ".CHK", "Number_of_disks = 3\n"},
          {base + ".ZLB", Cylinders(0, 39)},
          {base + ".Z01", Cylinders(39, 78)},
          {base + ".Z02", Cylinders(78, 80)}};
}

void MakeMedium(const TempDir& dir, const std::string& bytes, const std::string& name = "a.img") {
  WriteFile(dir / name, bytes);
}
void WriteProtect(const TempDir& dir, const std::string& name) {
  ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0);
}
void HardLink(const TempDir& dir, const std::string& target, const std::string& link) {
  // A hard link is a second name of the same inode, with nothing in the path to show it, so the
  // rows that use it can be refused just by comparing identities. The target must exist already.
  fs::create_hard_link(dir / target, dir / link);
}
void SymLink(const TempDir& dir, const std::string& target, const std::string& link) {
  // The target is stored as given and not joined with dir: "IN" resolves from the link's own
  // directory, "/dev/zero" stays absolute, and a target that doesn't exist yet makes a dangling
  // link, which some rows rely on.
  fs::create_symlink(target, dir / link);
}
void Fifo(const TempDir& dir, const std::string& name) {
  // Opening a FIFO with nobody at its other end waits, so a program that opens it before looking
  // at its kind runs into the deadline and fails the row.
  ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0);
}

// A second device node `name` of the loop device behind `link`.
void AliasNode(const TempDir& dir, const std::string& link, const std::string& name) {
  struct stat device;
  // stat follows the symbolic link to the loop device, so st_rdev is the device's own number. A
  // node made with that number leads to the same device under an unrelated name; making it takes
  // root's rights.
  ASSERT_EQ(::stat((dir / link).c_str(), &device), 0);
  ASSERT_EQ(::mknod((dir / name).c_str(), S_IFBLK | 0600, device.st_rdev), 0);
}

// A FAT diskette image of 2.88 MB: room for every part of a split disk.
void MakeFatDiskette(const TempDir& dir, const std::string& name) {
  const RunResult made = Tool({"mformat", "-C", "-f", "2880", "-i", dir / name, "::"}, dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
}
// mtools takes the name of a file it reads as a pattern: "[" and "]" are
// escaped so that only the file of that name matches.
std::string OnFatDiskette(const TempDir& dir, const std::string& image, const std::string& name) {
  // "::/" is the root of the image named by -i. The name disk[1].RAW becomes the pattern
  // ::/disk\[1\].RAW. The target "-" sends the file to standard output, so the captured text is
  // the file's bytes.
  std::string pattern = "::/";
  for (const char c : name) {
    if (c == '[' || c == ']') pattern += '\\';
    pattern += c;
  }
  const RunResult copy = Tool({"mcopy", "-i", dir / image, pattern, "-"}, dir.path());
  EXPECT_EQ(copy.exit_code, 0) << copy.err;
  return copy.out;
}

// Files put on a FAT diskette image before a run: name -> bytes.
using FatFiles = std::vector<std::pair<std::string, std::string>>;

void MakeFatDiskette(const TempDir& dir, const std::string& name, const FatFiles& files,
                     const std::vector<std::string>& directories = {}) {
  MakeFatDiskette(dir, name);
  for (const std::string& directory : directories) {
    ASSERT_EQ(Tool({"mmd", "-i", dir / name, "::/" + directory}, dir.path()).exit_code, 0);
  }
  for (const auto& [file, bytes] : files) {
    // The bytes pass through one host file that is overwritten for each entry; mcopy gives the
    // copy its real name on the diskette. The helper file is removed at the end so that it doesn't
    // show up in the snapshot taken before the run.
    WriteFile(dir / "put.tmp", bytes);
    const RunResult put = Tool({"mcopy", "-i", dir / name, dir / "put.tmp", "::/" + file}, dir.path());
    ASSERT_EQ(put.exit_code, 0) << put.err;
  }
  fs::remove(dir / "put.tmp");
}

// The root of a FAT diskette image holds exactly `files`, in directory
// order, each read back by its own name with the bytes given.
void ExpectFatDiskette(const TempDir& dir, const std::string& image, const FatFiles& files) {
  // mdir -b prints one full name a line, so comparing the whole listing catches extra and missing
  // files alike, before the bytes of the expected ones are read back. EXPECT lets the remaining
  // files be checked after a mismatch.
  std::string listing;
  for (const auto& [name, bytes] : files) listing += "::/" + name + "\n";
  EXPECT_EQ(Tool({"mdir", "-b", "-i", dir / image, "::/"}, dir.path()).out, listing);
  for (const auto& [name, bytes] : files) {
    EXPECT_TRUE(OnFatDiskette(dir, image, name) == bytes) << Shown(name) << " on the diskette";
  }
}

// ---------------------------------------------------------------------------
// The table.

struct Fault {
  // Also the last part of the test's name, so GoogleTest needs it unique over all groups and made
  // of letters, digits and underscores.
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;  // the sources, in the working directory
  std::map<std::string, std::string> env;    // paths relative to the working directory
  std::string input;                         // standard input, then its end
  // Bytes a file may grow to during the run; rows that leave it 0 write whole files. It applies to
  // the program, not to make.
  long long file_size_limit = 0;
  std::string out;  // the whole standard output
  int exit_code = 0;
  // A function, so that expectations holding container templates are worked out when the row runs.
  // An entry without a value names a file that changes but whose bytes are not compared, such as a
  // FAT image.
  std::function<Expected()> files;  // new or changed files afterwards
  bool uses_mtools = false;         // needs mtools; mtools' own complaints go to stderr
  std::function<void(const TempDir&)> check = nullptr;  // more checks afterwards
  std::string redirections = "";  // for a shell that starts the program: "> x.bin"
  std::string err = "";           // the whole standard error
  std::set<std::string> gone = {};  // files the run removes
  // A loop device over the file `loop_over` for the row, reached through
  // the symbolic link `loop_link`, with a second device node `loop_alias`
  // when named; the row is skipped where losetup can't make one.
  std::string loop_over = "";
  // The path the row can name beforehand, as the device's own path is not known until losetup has
  // run.
  std::string loop_link = "";
  std::string loop_alias = "";
};

// A row with the fields most rows set; the others are set by name.
Fault Row(std::string name, std::string program, std::vector<std::string> args,
          std::function<void(const TempDir&)> make, std::map<std::string, std::string> env,
          std::string input, std::string out, int exit_code, std::function<Expected()> files) {
  Fault row;
  row.name = std::move(name);
  row.program = std::move(program);
  row.args = std::move(args);
  row.make = std::move(make);
  row.env = std::move(env);
  row.input = std::move(input);
  row.out = std::move(out);
  row.exit_code = exit_code;
  row.files = std::move(files);
  return row;
}

// A row is shown by its name when it fails.
void PrintTo(const Fault& row, std::ostream* os) { *os << row.name; }

std::vector<Fault> TrakkelMediumFaults() {
  // Builds rows for media that are absent, short, too large, write-protected or no medium at all.
  // Mode R and mode W are both covered: a failed read keeps what it got, while the failing W rows
  // expect an unchanged directory, which holds the medium.
  std::vector<Fault> rows;
  // A medium holding only cylinders 0 to k - 1 fails at cylinder k; what was
  // read stays in the image, the container keeps its header and tail.
  for (const int k : {0, 39, 79}) {
    // Three failure points times container or raw times split or whole make 12 rows. Cylinder 0
    // fails before data came in, 39 at the start of part 1, and 79 at the last cylinder, inside
    // part 2.
    for (const bool container : {false, true}) {
      for (const bool split : {false, true}) {
        Fault row;
        row.name = "ShortMediumAt" + std::to_string(k) + (container ? "Container" : "Raw") +
                   (split ? "Split" : "Whole");
        row.program = "trakkel";
        if (split) row.args.push_back("/s");
        if (container) row.args.push_back("/m");
        row.args.insert(row.args.end(), {"R", "A:", "DISK"});
        // k is captured by value because the lambda runs long after the loop has ended.
        row.make = [k](const TempDir& dir) { MakeMedium(dir, Cylinders(0, k)); };
        row.env = {{"TRAKKEL_DRIVE_A", "a.img"}};
        row.input = "\n";
        row.out = kReadPrompt + ReadProgress(0, k) + ReadFails(k, "Sector not found error");
        row.exit_code = 1;
        row.files = [k, container, split] {
          const std::string header = container ? Header() : "";
          const std::string tail = container ? Tail() : "";
          // At k = 39 a container holds 212 + 718848 + 428 = 719488 bytes; at k = 0 it is header
          // and tail with nothing in between.
          const std::string whole = header + Cylinders(0, k) + tail;
          if (!split) return Expected{{container ? "DISK.BIN" : "DISK.RAW", whole}};
          Expected files = {{"DISK.CHK", "Number_of_disks = 3\n"}};
          // Parts of 39 cylinders; the part open at the failure gets the tail.
          std::vector<std::string> parts = {header + Cylinders(0, std::min(k, 39))};
          // At k = 39 part 1 is already open when cylinder 39 fails, so it exists with no disk
          // bytes in it; in a container it consists of the tail alone. At k = 0 there is just part
          // 0, and at k = 79 part 2 holds cylinder 78.
          if (k >= 39) parts.push_back(Cylinders(39, std::min(k, 78)));
          if (k >= 78) parts.push_back(Cylinders(78, k));
          parts.back() += tail;
          const char* names[] = {"DISK.ZLB", "DISK.Z01", "DISK.Z02"};
          for (std::size_t i = 0; i < parts.size(); ++i) files[names[i]] = parts[i];
          return files;
        };
        rows.push_back(row);
      }
    }
  }
  // The medium ends after head 0 of cylinder 39, at byte 39 * 18432 + 9216 = 728064. The half that
  // could be read is not written: DISK.Z01, opened for that cylinder, stays empty.
  rows.push_back({"ShortMediumInHead1OfCylinder39LosesTheWholeCylinder",
                  "trakkel",
                  {"/s", "R", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, Cylinders(0, 39) + Disk().substr(39 * kCylinder, kSide));
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "\n",
                  0,
                  kReadPrompt + ReadProgress(0, 39) + ReadFails(39, "Sector not found error"),
                  1,
                  [] {
                    return Expected{{"DISK.CHK", "Number_of_disks = 3\n"},
                                    {"DISK.ZLB", Cylinders(0, 39)},
                                    {"DISK.Z01", ""}};
                  }});
  // absent.img doesn't exist, which to trakkel is a drive that isn't ready. The run still asks for
  // the disk and creates DISK.RAW, so the read that fails at cylinder 0 leaves an empty image.
  rows.push_back({"NoMediumModeR",
                  "trakkel",
                  {"R", "A:", "DISK"},
                  nullptr,
                  {{"TRAKKEL_DRIVE_A", "absent.img"}},
                  "\n",
                  0,
                  kReadPrompt + ReadFails(0, "Bios error %x80"),
                  1,
                  [] { return Expected{{"DISK.RAW", ""}}; }});
  // Mode W asks for no disk, so the row gives no input. DISK.RAW is whole and stays as it was; the
  // missing medium is not created by the attempt to write to it.
  rows.push_back({"NoMediumModeW",
                  "trakkel",
                  {"W", "A:", "DISK"},
                  [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                  {{"TRAKKEL_DRIVE_A", "absent.img"}},
                  "",
                  0,
                  WriteFails(0, "Bios error %x80"),
                  1,
                  [] { return Expected{}; }});
  // Neither a virtual diskette nor a block device: refused before the
  // probe read, which would never end on a FIFO.
  rows.push_back({"MediumIsADirectory",
                  "trakkel",
                  {"R", "A:", "DISK"},
                  [](const TempDir& dir) { fs::create_directory(dir / "drive"); },
                  {{"TRAKKEL_DRIVE_A", "drive"}},
                  "\n",
                  0,
                  NotAMedium("drive"),
                  1,
                  [] { return Expected{}; }});
  // The medium holds OtherDisk() while the image is Disk(), so a single cylinder written in spite
  // of the protection would show up in the comparison with the snapshot.
  rows.push_back({"WriteProtectedMediumModeW",
                  "trakkel",
                  {"W", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, OtherDisk());
                    WriteProtect(dir, "a.img");
                    WriteFile(dir / "DISK.RAW", Disk());
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "",
                  0,
                  WriteFails(0, "Write protect error"),
                  1,
                  [] { return Expected{}; }});
  rows.push_back({"WriteProtectedMediumModeWContainerVerified",
                  "trakkel",
                  {"/m", "/vw", "W", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, OtherDisk());
                    WriteProtect(dir, "a.img");
                    WriteFile(dir / "DISK.BIN", ContainerOf(Disk()));
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "",
                  0,
                  WriteFails(0, "Write protect error"),
                  1,
                  [] { return Expected{}; }});
  // Reading needs no write permission, so the protected medium gives the full split set and status
  // 0.
  rows.push_back({"WriteProtectedMediumReadsInModeR",
                  "trakkel",
                  {"/s", "R", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, Disk());
                    WriteProtect(dir, "a.img");
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "\n",
                  0,
                  kReadPrompt + ReadProgress(0, 80) + kAllDoneRead,
                  0,
                  [] { return ImagerSplitOf("DISK"); }});
  // Mode W writes only onto a medium of one diskette: a smaller one fails
  // the first write request, a larger one is refused with its path and
  // size; nothing is written onto either.
  rows.push_back({"ShortMediumModeWWritesNothing",
                  "trakkel",
                  {"W", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, Cylinders(0, 39, OtherDisk()));
                    WriteFile(dir / "DISK.RAW", Disk());
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "",
                  0,
                  WriteFails(0, "Sector not found error"),
                  1,
                  [] { return Expected{}; }});
  // precious.dat is a file that happens to be named as drive A:. Its 3000000 bytes are more than
  // 1474560, and the refusal comes after the progress text of cylinder 0 but before the first byte
  // is written.
  rows.push_back({"LargerFileModeWIsRefused",
                  "trakkel",
                  {"W", "A:", "mydisk"},
                  [](const TempDir& dir) {
                    WriteFile(dir / "precious.dat", PatternBytes(3000000, 11));
                    WriteFile(dir / "mydisk.RAW", Disk());
                  },
                  {{"TRAKKEL_DRIVE_A", "precious.dat"}},
                  "",
                  0,
                  WriteProgress(0, 1) + MediumTooLarge("precious.dat", 3000000),
                  1,
                  [] { return Expected{}; }});
  // One byte beyond a diskette is enough: the file has 1474561 bytes and is refused like a much
  // larger one, with /m, /vw and /f given.
  rows.push_back({"LargerFileModeWContainerVerifiedIsRefused",
                  "trakkel",
                  {"/m", "/vw", "/f", "W", "A:", "mydisk"},
                  [](const TempDir& dir) {
                    WriteFile(dir / "precious.dat", Disk() + "x");
                    WriteFile(dir / "mydisk.BIN", ContainerOf(OtherDisk()));
                  },
                  {{"TRAKKEL_DRIVE_A", "precious.dat"}},
                  "",
                  0,
                  WriteProgress(0, 1) + MediumTooLarge("precious.dat", kDiskSize + 1),
                  1,
                  [] { return Expected{}; }});
  // Reading leaves a larger file as it is, so here it is allowed: the first 1474560 bytes become
  // the image and OtherDisk() behind them is left out.
  rows.push_back({"LargerFileModeRReadsItsFirstDiskette",
                  "trakkel",
                  {"R", "A:", "DISK"},
                  [](const TempDir& dir) { WriteFile(dir / "precious.dat", Disk() + OtherDisk()); },
                  {{"TRAKKEL_DRIVE_A", "precious.dat"}},
                  "\n",
                  0,
                  kReadPrompt + ReadProgress(0, 80) + kAllDoneRead,
                  0,
                  [] { return Expected{{"DISK.RAW", Disk()}}; }});
  // 720 KB are 737280 bytes, 40 cylinders of a 1.44 MB disk, and the write still fails at cylinder
  // 0 with the FAT diskette unchanged. The last initializer sets uses_mtools, because mformat
  // makes the medium.
  rows.push_back({"FatDiskette720KModeWWritesNothing",
                  "trakkel",
                  {"W", "A:", "DISK"},
                  [](const TempDir& dir) {
                    const RunResult made =
                        Tool({"mformat", "-C", "-f", "720", "-i", dir / "a.img", "::"}, dir.path());
                    ASSERT_EQ(made.exit_code, 0) << made.err;
                    WriteFile(dir / "DISK.RAW", Disk());
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "",
                  0,
                  WriteFails(0, "Sector not found error"),
                  1,
                  [] { return Expected{}; },
                  true});
  rows.push_back({"ImageTooShortModeWWritesNothing",
                  "trakkel",
                  {"W", "A:", "DISK"},
                  [](const TempDir& dir) {
                    MakeMedium(dir, OtherDisk());
                    WriteFile(dir / "DISK.RAW", Disk().substr(0, kDiskSize - 1));
                  },
                  {{"TRAKKEL_DRIVE_A", "a.img"}},
                  "",
                  0,
                  "\nImage file DISK.RAW is too short: it holds 1474559 bytes, a disk needs 1474560\n",
                  1,
                  [] { return Expected{}; }});
  return rows;
}

std::vector<Fault> FullDiskFaults() {
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  // The number after the input is the file size limit that plays the full disk. Files must end
  // exactly at it: 100352 bytes are five cylinders of 18432 and 8192 bytes of the sixth, so the
  // run stops at cylinder 5, and 500000 are 27 cylinders and 2336 bytes. A limit of 10 cuts the
  // 20-byte info file after "Number_of_", one of 5 cuts zelbrin's after "NUMBE".
  return {
      {"FullDiskTrakkelRaw", "trakkel", {"R", "A:", "DISK"}, disk_in_a, env, "\n", 100352,
       kReadPrompt + ReadProgress(0, 5) + WriteToFileFails(5, "DISK.RAW"), 1,
       [] { return Expected{{"DISK.RAW", Disk().substr(0, 100352)}}; }},
      {"FullDiskTrakkelInfoFile", "trakkel", {"/s", "R", "A:", "DISK"}, disk_in_a, env, "\n", 10,
       kReadPrompt + "\nWrite error on DISK.CHK: File too large\n", 1,
       [] { return Expected{{"DISK.CHK", "Number_of_"}}; }},
      {"FullDiskTrakkelPart", "trakkel", {"/s", "R", "A:", "DISK"}, disk_in_a, env, "\n", 500000,
       kReadPrompt + ReadProgress(0, 27) + WriteToFileFails(27, "DISK.ZLB"), 1,
       [] {
         // The limit applies to each file by itself: the 20-byte info file is whole, and part 0 is
         // cut at 500000 of its 718848 bytes.
         return Expected{{"DISK.CHK", "Number_of_disks = 3\n"}, {"DISK.ZLB", Disk().substr(0, 500000)}};
       }},
      {"FullDiskTrakkelContainerHeader", "trakkel", {"/m", "R", "A:", "DISK"}, disk_in_a, env, "\n", 100,
       kReadPrompt + "\nWrite error on DISK.BIN: File too large\n", 1,
       [] { return Expected{{"DISK.BIN", Header().substr(0, 100)}}; }},
      {"FullDiskTrakkelContainerTail", "trakkel", {"/m", "R", "A:", "DISK"}, disk_in_a, env, "\n",
       212 + kDiskSize + 100, kReadPrompt + ReadProgress(0, 80) + "\nWrite error on DISK.BIN: File too large\n", 1,
       [] { return Expected{{"DISK.BIN", ContainerOf(Disk()).substr(0, 212 + kDiskSize + 100)}}; }},
      {"FullDiskMorfexRawToContainer", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
       [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); }, {}, "", 500000,
       kMorfexBanner + "\nWrite error on OUT.BIN: File too large\n", 1,
       [] { return Expected{{"OUT.BIN", ContainerOf(Disk()).substr(0, 500000)}}; }},
      {"FullDiskMorfexTail", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
       [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); }, {}, "", 212 + kDiskSize + 1,
       kMorfexBanner + "\nWrite error on OUT.BIN: File too large\n", 1,
       [] { return Expected{{"OUT.BIN", ContainerOf(Disk()).substr(0, 212 + kDiskSize + 1)}}; }},
      {"FullDiskMorfexContainerToRaw", "morfex", {"mr", "IN.BIN", "OUT.RAW"},
       [](const TempDir& dir) { WriteFile(dir / "IN.BIN", ContainerOf(Disk())); }, {}, "", 1000000,
       kMorfexBanner + "\nWrite error on OUT.RAW: File too large\n", 1,
       [] { return Expected{{"OUT.RAW", Disk().substr(0, 1000000)}}; }},
      {"FullDiskZelbrinInfoFile", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) { MakeSource(dir); }, {}, "", 5, kZelbrinBanner + ZelbrinWriteError("OUT.CHK"), 1,
       [] { return Expected{{"OUT.CHK", "NUMBE"}}; }},
      {"FullDiskZelbrinPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) { MakeSource(dir); }, {}, "", 700, kZelbrinBanner + ZelbrinWriteError("OUT.ZLB"), 1,
       [] { return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 700)}}; }},
      {"FullDiskZelbrinJoin", "zelbrin", {"-n", "J", "SET", "JOINED"},
       [](const TempDir& dir) { MakeSet(dir); }, {}, "", 1500, kZelbrinBanner + ZelbrinWriteError("JOINED"), 1,
       [] { return Expected{{"JOINED", SetSource().substr(0, 1500)}}; }},
  };
}

std::vector<Fault> EndOfInputFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  // The copy step with no COMSPEC and no mtools configuration of the user's.
  const std::map<std::string, std::string> copy_env = {{"TRAKKEL_DRIVE_A", "a.img"},
                                                       {"TRAKKEL_DRIVE_B", "b.img"},
                                                       {"HOME", "."},
                                                       {"MTOOLSRC", "no-mtoolsrc"}};
  // What the end of the input means depends on the question. At the read prompt and at zelbrin's
  // disk prompts it counts as a Return, so the run goes on. At a retry question it counts as Q,
  // and at a copy prompt it stops the copying; both give status 1 and keep the files already
  // written.
  return {
      {"EndOfInputAtTheReadPrompt", "trakkel", {"/s", "R", "A:", "DISK"},
       [](const TempDir& dir) { MakeMedium(dir, Disk()); }, env, "", 0,
       kReadPrompt + ReadProgress(0, 80) + kAllDoneRead, 0, [] { return ImagerSplitOf("DISK"); }},
      // A copy prompt that meets the end of the input ends the copying:
      // nobody is there to change the diskette, and each erase would take
      // the part copied before it. The diskette in the drive keeps its file.
      {"EndOfInputAtTheFirstCopyPromptCopiesNothing", "trakkel", {"/s", "/d", "/cB", "R", "A:", "N4"},
       [](const TempDir& dir) {
         MakeMedium(dir, Disk());
         // /d would erase the diskette, so the user's file still standing on it shows that neither
         // the erase nor a copy was tried.
         MakeFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
       },
       copy_env, "\n", 0,
       kReadPrompt + ReadProgress(0, 80) + kCopyInsert + kCopyStopped +
           "\nNot copied to a diskette: N4.CHK, N4.ZLB, N4.Z01, N4.Z02\n",
       1, [] { return ImagerSplitOf("N4"); }, true,
       [](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}}); }},
      {"EndOfInputAtTheNextDiskPromptKeepsTheFirstDiskette", "trakkel",
       {"/s", "/d", "/cB", "R", "A:", "N4"},
       [](const TempDir& dir) {
         // The two Returns go to the read prompt and the first copy prompt, so the end of the
         // input falls on the prompt for the next disk. By then the info file and part 0 are on
         // the diskette and MINE.TXT is erased.
         MakeMedium(dir, Disk());
         MakeFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
       },
       copy_env, "\n\n", 0,
       kReadPrompt + ReadProgress(0, 80) + kCopyInsert + kCopyErase + kCopyInfo + kCopyPlain +
           kCopyNext + kCopyStopped + "\nNot copied to a diskette: N4.Z01, N4.Z02\n",
       1,
       [] {
         // The sources of the copy stay in the working directory. b.img has changed, and its bytes
         // can't be given beforehand, since FAT directory entries carry the time of the copy; the
         // check reads it back file by file.
         Expected files = ImagerSplitOf("N4");
         files["b.img"] = std::nullopt;
         return files;
       },
       true,
       [](const TempDir& dir) {
         ExpectFatDiskette(dir, "b.img",
                           {{"N4.CHK", "Number_of_disks = 3\n"}, {"N4.ZLB", Cylinders(0, 39)}});
       }},
      // The read diskette is still in the copy drive A: when the eject prompt
      // meets the end of the input: nothing is tried on it.
      {"EndOfInputAtTheEjectPromptLeavesTheMacDisk", "trakkel", {"/s", "/d", "/cA", "R", "A:", "DISK"},
       [](const TempDir& dir) { MakeMedium(dir, Disk()); }, copy_env, "", 0,
       kReadPrompt + ReadProgress(0, 80) +
           "Please eject disk and insert destination disk in drive A:\nHit Return when ready\n" +
           kCopyStopped + "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n",
       1, [] { return ImagerSplitOf("DISK"); }},
      {"EndOfInputAtZelbrinSplitPrompts", "zelbrin", {"-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) { MakeSource(dir); }, {}, "", 0,
       kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kSplitDone, 0,
       [] { return SplitOf("OUT"); }},
      {"EndOfInputAtZelbrinJoinPrompts", "zelbrin", {"J", "SET", "JOINED"},
       [](const TempDir& dir) { MakeSet(dir); }, {}, "", 0,
       kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kJoinDone, 0,
       [] { return Expected{{"JOINED", SetSource()}}; }},
      {"EndOfInputAtRetryForTheInfoFileToWrite", "zelbrin", {"-v1000", "S", "IN", "nodir/OUT"},
       [](const TempDir& dir) { MakeSource(dir); }, {}, "", 0,
       kZelbrinBanner + InsertDisk(1) + RetryOutputfile("nodir/OUT.CHK") + kEndOfInput, 1,
       [] { return Expected{}; }},
      {"EndOfInputAtRetryForAFullPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) {
         MakeSource(dir);
         // A directory under the part's name can't be opened for writing but is no refused kind of
         // file, so it leads to the retry question. OUT.Z01 is a full part, hence the "outputfile"
         // wording.
         fs::create_directory(dir / "OUT.Z01");
       },
       {}, "", 0, kZelbrinBanner + RetryOutputfile("OUT.Z01") + kEndOfInput, 1,
       [] {
         return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 1000)}};
       }},
      {"EndOfInputAtRetryForTheRemainderPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) {
         MakeSource(dir);
         // OUT.Z02 takes the 500 bytes left over, so the question comes in the remainder's
         // wording, "output" instead of "outputfile".
         fs::create_directory(dir / "OUT.Z02");
       },
       {}, "", 0, kZelbrinBanner + RetryOutput("OUT.Z02") + kEndOfInput, 1,
       [] {
         Expected files = SplitOf("OUT");
         files.erase("OUT.Z02");
         return files;
       }},
      {"EndOfInputAtRetryForTheInfoFileToRead", "zelbrin", {"J", "SET", "JOINED"}, nullptr, {}, "", 0,
       kZelbrinBanner + InsertDisk(1) + RetryInputfile("SET.CHK") + kEndOfInput, 1, [] { return Expected{}; }},
      // A retry answered, then the input ends at the next question.
      {"EndOfInputAfterOneRetry", "zelbrin", {"J", "SET", "JOINED"},
       [](const TempDir& dir) {
         MakeSet(dir);
         // The answers are a Return for disk 1, one for disk 2 and R at the question for SET.Z01.
         // The retry asks for disk 2 again, where the end of the input counts as a Return, and the
         // second question then ends the run, with part 0 joined.
         fs::remove(dir / "SET.Z01");
       },
       {}, "\n\nR\n", 0,
       kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + RetryInputfile("SET.Z01") + InsertDisk(2) +
           RetryInputfile("SET.Z01") + kEndOfInput,
       1, [] { return Expected{{"JOINED", SetSource().substr(0, 1000)}}; }},
  };
}

std::vector<Fault> SplitSetFaults() {
  // Makes the good set first and then spoils it, so a row states just its one change. change is
  // copied into the returned lambda, which outlives this call.
  const auto set_with = [](std::function<void(const TempDir&)> change) {
    return [change](const TempDir& dir) {
      MakeSet(dir);
      change(dir);
    };
  };
  const std::vector<std::string> join = {"-n", "J", "SET", "JOINED"};
  const std::string kBadCount = "\n Number of disks in SET.CHK is not 0 to 32767\n";
  const std::string kNoCount = "\n No number of disks in SET.CHK\n";
  const auto info = [&](const std::string& text) {
    return set_with([text](const TempDir& dir) { WriteFile(dir / "SET.CHK", text); });
  };
  const auto nothing = [] { return Expected{}; };
  // A join that stops at a missing part keeps what came before it, 1000 or 2000 bytes here. The
  // 400-byte part gives 1000 + 400 + 500 = 1900 bytes and a success. Counts from 0 to 32767 are
  // taken: 32768, -3 and 99999999999, which exceeds 32 bits, are out of range, while text without
  // a number gives the other message. Either way JOINED is not created, so the count is checked
  // before the destination is opened.
  return {
      {"MissingPartQuit", "zelbrin", join, set_with([](const TempDir& dir) { fs::remove(dir / "SET.Z01"); }), {},
       "q\n", 0, kZelbrinBanner + RetryInputfile("SET.Z01"), 1,
       [] { return Expected{{"JOINED", SetSource().substr(0, 1000)}}; }},
      {"MissingLastPartEndOfInput", "zelbrin", join,
       set_with([](const TempDir& dir) { fs::remove(dir / "SET.Z02"); }), {}, "", 0,
       kZelbrinBanner + RetryInputfile("SET.Z02") + kEndOfInput, 1,
       [] { return Expected{{"JOINED", SetSource().substr(0, 2000)}}; }},
      // Part sizes are whatever the parts hold: a short part joins short.
      {"TruncatedPartJoinsAsItIs", "zelbrin", join,
       set_with([](const TempDir& dir) { WriteFile(dir / "SET.Z01", SetSource().substr(1000, 400)); }), {}, "",
       0, kZelbrinBanner + kJoinDone, 0,
       [] { return Expected{{"JOINED", SetSource().substr(0, 1400) + SetSource().substr(2000)}}; }},
      {"ExtraPartIsNotRead", "zelbrin", join,
       set_with([](const TempDir& dir) { WriteFile(dir / "SET.Z03", "not of this set"); }), {}, "", 0,
       kZelbrinBanner + kJoinDone, 0, [] { return Expected{{"JOINED", SetSource()}}; }},
      {"InfoFileGarbage", "zelbrin", join, info("\x01\xff garbage\n"), {}, "", 0, kZelbrinBanner + kNoCount, 1,
       nothing},
      {"InfoFileEmpty", "zelbrin", join, info(""), {}, "", 0, kZelbrinBanner + kNoCount, 1, nothing},
      {"InfoFileWordsButNoNumber", "zelbrin", join, info("NUMBEROFDISKS = three "), {}, "", 0,
       kZelbrinBanner + kNoCount, 1, nothing},
      {"InfoFileNeverEnds", "zelbrin", join,
       set_with([](const TempDir& dir) {
         // The member must go before the link can take its name. /dev/zero has no end, so a reader
         // looking for the number would go on without end; the row expects a refusal by the kind
         // of file.
         fs::remove(dir / "SET.CHK");
         SymLink(dir, "/dev/zero", "SET.CHK");
       }),
       {}, "", 0, kZelbrinBanner + "\n Can't open inputfile SET.CHK: it is not a regular file\n", 1, nothing},
      {"InfoFileNegativeCount", "zelbrin", join, info("NUMBEROFDISKS = -3 "), {}, "", 0,
       kZelbrinBanner + kBadCount, 1, nothing},
      {"InfoFileCount32768", "zelbrin", join, info("NUMBEROFDISKS = 32768 "), {}, "", 0,
       kZelbrinBanner + kBadCount, 1, nothing},
      {"InfoFileCount99999999999", "zelbrin", join, info("Number_of_disks = 99999999999\n"), {}, "", 0,
       kZelbrinBanner + kBadCount, 1, nothing},
      // The largest count is taken; the first part it lacks is asked for.
      {"InfoFileCount32767", "zelbrin", join, info("NUMBEROFDISKS = 32767 "), {}, "", 0,
       kZelbrinBanner + RetryInputfile("SET.Z03") + kEndOfInput, 1,
       [] { return Expected{{"JOINED", SetSource()}}; }},
      {"InfoFileCount0", "zelbrin", join, info("NUMBEROFDISKS = 0 "), {}, "", 0, kZelbrinBanner + kJoinDone, 0,
       [] { return Expected{{"JOINED", ""}}; }},
  };
}

std::vector<Fault> SameFileFaults() {
  const std::string kMorfexSame = kMorfexBanner + "\nCan't convert, srcfile and destfile are the same file\n";
  // then may be null for rows that need just the source, and is tested before the call; the
  // helpers below call theirs at once, so they need a real function, if only an empty one.
  const auto raw_in = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      WriteFile(dir / "IN.RAW", Disk());
      if (then) then(dir);
    };
  };
  const auto source_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeSource(dir);
      then(dir);
    };
  };
  const auto set_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeSet(dir);
      then(dir);
    };
  };
  const auto medium_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeMedium(dir, Disk());
      then(dir);
    };
  };
  const auto nothing = [] { return Expected{}; };
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const std::string kIsInput = " Can't open outputfile ";
  // One file is reached under the same name, a longer spelling, a hard link and a symbolic link,
  // and the answer is the same, so the comparison must go by the file and not by its path. The
  // zelbrin split rows leave no OUT.CHK behind and the trakkel rows show no prompt: the clash is
  // found before the first member is created or a disk asked for.
  return {
      {"MorfexDestinationIsTheSource", "morfex", {"rm", "IN.RAW", "IN.RAW"}, raw_in(nullptr), {}, "", 0,
       kMorfexSame, 1, nothing},
      {"MorfexDestinationIsTheSourceSpelledOtherwise", "morfex", {"rm", "IN.RAW", "./IN.RAW"}, raw_in(nullptr), {},
       "", 0, kMorfexSame, 1, nothing},
      {"MorfexDestinationIsAHardLinkToTheSource", "morfex", {"rm", "IN.RAW", "LINK"},
       raw_in([](const TempDir& dir) { HardLink(dir, "IN.RAW", "LINK"); }), {}, "", 0, kMorfexSame, 1, nothing},
      {"MorfexDestinationIsASymbolicLinkToTheSource", "morfex", {"mr", "IN.BIN", "LINK"},
       [](const TempDir& dir) {
         WriteFile(dir / "IN.BIN", ContainerOf(Disk()));
         SymLink(dir, "IN.BIN", "LINK");
       },
       {}, "", 0, kMorfexSame, 1, nothing},
      {"ZelbrinSplitMemberIsTheSource", "zelbrin", {"-n", "-v1000", "S", "IN.ZLB", "IN"},
       [](const TempDir& dir) { MakeSource(dir, "IN.ZLB"); }, {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile IN.ZLB: it is the inputfile\n", 1, nothing},
      {"ZelbrinSplitMemberIsAHardLinkToTheSource", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       source_with([](const TempDir& dir) { HardLink(dir, "IN", "OUT.Z01"); }), {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is the inputfile\n", 1, nothing},
      {"ZelbrinSplitInfoFileIsASymbolicLinkToTheSource", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       source_with([](const TempDir& dir) { SymLink(dir, "IN", "OUT.CHK"); }), {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile OUT.CHK: it is the inputfile\n", 1, nothing},
      {"ZelbrinJoinDestinationIsAMember", "zelbrin", {"-n", "J", "SET", "SET.ZLB"},
       set_with([](const TempDir&) {}), {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile SET.ZLB: it is a member of the set\n", 1, nothing},
      {"ZelbrinJoinDestinationIsAHardLinkToAMember", "zelbrin", {"-n", "J", "SET", "OUT"},
       set_with([](const TempDir& dir) { HardLink(dir, "SET.Z02", "OUT"); }), {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile OUT: it is a member of the set\n", 1, nothing},
      {"ZelbrinJoinDestinationIsASymbolicLinkToTheInfoFile", "zelbrin", {"-n", "J", "SET", "OUT"},
       set_with([](const TempDir& dir) { SymLink(dir, "SET.CHK", "OUT"); }), {}, "", 0,
       kZelbrinBanner + "\n Can't open outputfile OUT: it is a member of the set\n", 1, nothing},
      {"TrakkelImageIsTheMedium", "trakkel", {"R", "A:", "DISK"},
       [](const TempDir& dir) { MakeMedium(dir, Disk(), "DISK.RAW"); }, {{"TRAKKEL_DRIVE_A", "DISK.RAW"}}, "\n", 0,
       MediumClash("DISK.RAW"), 1, nothing},
      {"TrakkelImageIsAHardLinkToTheMedium", "trakkel", {"/m", "R", "A:", "DISK"},
       medium_with([](const TempDir& dir) { HardLink(dir, "a.img", "DISK.BIN"); }), env, "\n", 0,
       MediumClash("DISK.BIN"), 1, nothing},
      {"TrakkelImageIsASymbolicLinkToTheMedium", "trakkel", {"R", "A:", "DISK"},
       medium_with([](const TempDir& dir) { SymLink(dir, "a.img", "DISK.RAW"); }), env, "\n", 0,
       MediumClash("DISK.RAW"), 1, nothing},
      {"TrakkelPartIsAHardLinkToTheMedium", "trakkel", {"/s", "R", "A:", "DISK"},
       medium_with([](const TempDir& dir) { HardLink(dir, "a.img", "DISK.Z01"); }), env, "\n", 0,
       MediumClash("DISK.Z01"), 1, nothing},
      {"TrakkelModeWImageIsTheMedium", "trakkel", {"W", "A:", "DISK"},
       medium_with([](const TempDir& dir) { SymLink(dir, "a.img", "DISK.RAW"); }), env, "", 0,
       MediumClash("DISK.RAW"), 1, nothing},
  };
}

std::vector<Fault> NameFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  // Blanks, both kinds of quotes and a semicolon would break a command line put together as text
  // for a shell, so files with this name are found only when names are passed on whole.
  const std::string kOddName = "it's \"a\" b;c";
  const std::string kRead = kReadPrompt + ReadProgress(0, 80) + kAllDoneRead;
  // trakkel and zelbrin cut the extension off the name and put their own on: "my disk.img" is
  // written as "my disk.RAW". morfex takes both names as they stand. A leading dash in a file's
  // place must be read as a name, not as an option.
  return {
      {"TrakkelNameWithBlanks", "trakkel", {"R", "A:", "my disk.img"}, disk_in_a, env, "\n", 0, kRead, 0,
       [] { return Expected{{"my disk.RAW", Disk()}}; }},
      {"TrakkelNameWithQuotesAndSemicolon", "trakkel", {"/s", "R", "A:", kOddName + ".dat"}, disk_in_a, env, "\n",
       0, kRead, 0, [=] { return ImagerSplitOf(kOddName); }},
      {"TrakkelNameWithALeadingDash", "trakkel", {"/m", "R", "A:", "-x"}, disk_in_a, env, "\n", 0, kRead, 0,
       [] { return Expected{{"-x.BIN", ContainerOf(Disk())}}; }},
      {"TrakkelName300Characters", "trakkel", {"R", "A:", LongPath(".img")},
       [](const TempDir& dir) {
         MakeLongPathDirs(dir);
         MakeMedium(dir, Disk());
       },
       env, "\n", 0, kRead, 0,
       [] {
         // The last four of the 300 characters are ".img", so the first 296 and ".RAW" make the
         // image's name, again 300 long.
         Expected files = {{LongPath(".img").substr(0, 296) + ".RAW", Disk()}};
         return files;
       }},
      {"MorfexNamesWithBlanksQuotesAndDashes", "morfex", {"rm", kOddName + ".raw", "-out.bin"},
       [=](const TempDir& dir) { WriteFile(dir / (kOddName + ".raw"), Disk()); }, {}, "", 0, kMorfexBanner, 0,
       [] { return Expected{{"-out.bin", ContainerOf(Disk())}}; }},
      {"MorfexSourceWithALeadingDashAsAPath", "morfex", {"rm", "./-x", "./-y"},
       [](const TempDir& dir) { WriteFile(dir / "-x", Disk()); }, {}, "", 0, kMorfexBanner, 0,
       [] { return Expected{{"-y", ContainerOf(Disk())}}; }},
      {"MorfexNames300Characters", "morfex", {"mr", LongPath(".bin"), LongPath(".raw")},
       [](const TempDir& dir) {
         MakeLongPathDirs(dir);
         WriteFile(dir / LongPath(".bin"), ContainerOf(Disk()));
       },
       {}, "", 0, kMorfexBanner, 0, [] { return Expected{{LongPath(".raw"), Disk()}}; }},
      // The roles count from the end: "-x" in the source's place is a file.
      {"ZelbrinSourceWithALeadingDash", "zelbrin", {"-n", "-v1000", "S", "-x", kOddName},
       [](const TempDir& dir) { MakeSource(dir, "-x"); }, {}, "", 0, kZelbrinBanner + kSplitDone, 0,
       [=] { return SplitOf(kOddName); }},
      {"ZelbrinJoinOddNames", "zelbrin", {"-n", "J", kOddName + ".ZLB", "-joined; x"},
       [=](const TempDir& dir) { MakeSet(dir, kOddName); }, {}, "", 0, kZelbrinBanner + kJoinDone, 0,
       [] { return Expected{{"-joined; x", SetSource()}}; }},
      {"ZelbrinNames300Characters", "zelbrin", {"-n", "-v1000", "S", LongPath(".src"), LongPath(".dat")},
       [](const TempDir& dir) {
         MakeLongPathDirs(dir);
         MakeSource(dir, LongPath(".src"));
       },
       {}, "", 0, kZelbrinBanner + kSplitDone, 0, [] { return SplitOf(LongPath(".dat").substr(0, 296)); }},
      // A missing member's long name is shown whole.
      {"ZelbrinMissingMemberWith300CharacterName", "zelbrin", {"-n", "J", LongPath(".CHK"), "JOINED"},
       [](const TempDir& dir) { MakeLongPathDirs(dir); }, {}, "", 0,
       kZelbrinBanner + RetryInputfile(LongPath(".CHK")) + kEndOfInput, 1, [] { return Expected{}; }},
  };
}

// The copy step onto FAT diskette images with the real mtools: a
// write-protected diskette, names that look like options, names a FAT
// diskette can't hold, and what stands in a part's way.
std::vector<Fault> CopyStepFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"},
                                                  {"TRAKKEL_DRIVE_B", "b.img"},
                                                  {"HOME", "."},
                                                  {"MTOOLSRC", "no-mtoolsrc"}};
  // Returns a make function that puts Disk() in drive A: and a FAT diskette with the given files
  // in B:. The lists are captured by value, since the row keeps the function after this call.
  const auto with_diskette = [](FatFiles files, std::vector<std::string> directories = {}) {
    return [files, directories](const TempDir& dir) {
      MakeMedium(dir, Disk());
      MakeFatDiskette(dir, "b.img", files, directories);
    };
  };
  const FatFiles mine = {{"MINE.TXT", "the user's file"}};
  const std::string read = kReadPrompt + ReadProgress(0, 80);
  // Adds b.img to the files of a row as changed with unstated bytes; the row's check reads the
  // diskette through mtools instead.
  const auto diskette_changed = [](Expected files) {
    files["b.img"] = std::nullopt;
    return files;
  };
  const std::string kOddName = "it's \"a\" b;c";
  const std::string kThorn = "\xc3\xbe";  // a thorn in UTF-8
  // The input holds one Return for the read prompt and one per diskette: two for a single image,
  // four for a split into three parts, whose info file travels with part 0. /d adds the erase text
  // before the copy, and /vc turns the text of a copy from "without verify" to "with verify".
  return {
      // No write permission bits: write-protected for root too, whom mtools
      // would let write it; every erase and copy fails, the diskette stays.
      {"CopyDriveWriteProtected", "trakkel", {"/s", "/d", "/cB", "/vc", "R", "A:", "DISK"},
       [=](const TempDir& dir) {
         with_diskette(mine)(dir);
         // The protection comes last, because mformat and mcopy must write the image first.
         WriteProtect(dir, "b.img");
       },
       env, "\n\n\n\n", 0,
       read + kCopyInsert + kCopyErase + kWriteProtectedB + kCopyInfo + kWriteProtectedB + kCopyVerify +
           kWriteProtectedB + kCopyNext + kCopyErase + kWriteProtectedB + kCopyVerify + kWriteProtectedB +
           kCopyNext + kCopyErase + kWriteProtectedB + kCopyVerify + kWriteProtectedB +
           "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n",
       1, [] { return ImagerSplitOf("DISK"); }, true,
       [=](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", mine); }},
      // Names beginning with "-" are no options to mcopy: "-vx" is no
      // verbose flag, "-Do" does not turn the copy around.
      {"CopyNameWithALeadingDash", "trakkel", {"/cB", "/vc", "R", "A:", "-vx"}, with_diskette(mine), env,
       "\n\n", 0, read + kCopyInsert + kCopyVerify + kAllDoneRead, 0,
       [=] { return diskette_changed({{"-vx.RAW", Disk()}}); }, true,
       [=](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", {mine[0], {"-vx.RAW", Disk()}}); }},
      {"CopyNameDashDoOverAnOldCopy", "trakkel", {"/cB", "R", "A:", "-Do"},
       with_diskette({{"-Do.RAW", "the diskette's old file"}}), env, "\n\n", 0,
       read + kCopyInsert + kCopyPlain + kAllDoneRead, 0,
       [=] { return diskette_changed({{"-Do.RAW", Disk()}}); }, true,
       [](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", {{"-Do.RAW", Disk()}}); }},
      // A directory "a:" here is no mtools drive a:.
      {"CopyNameInADirectoryLikeADrive", "trakkel", {"/cB", "R", "A:", "a:/DISK"},
       [=](const TempDir& dir) {
         with_diskette({})(dir);
         // The image lies in a directory named like a drive. On the diskette the check finds plain
         // DISK.RAW in the root, so the directory part is used to find the source and dropped from
         // the copy's name.
         fs::create_directory(dir / "a:");
       },
       env, "\n\n", 0, read + kCopyInsert + kCopyPlain + kAllDoneRead, 0,
       [=] { return diskette_changed({{"a:/DISK.RAW", Disk()}}); }, true,
       [](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", {{"DISK.RAW", Disk()}}); }},
      // Names longer than 8.3 become long names, found again by the name.
      {"CopyNameLongerThan8Dot3", "trakkel", {"/s", "/cB", "/vc", "R", "A:", "my old disk"},
       with_diskette({}), env, "\n\n\n\n", 0,
       read + kCopyInsert + kCopyInfo + kCopyVerify + kCopyNext + kCopyVerify + kCopyNext + kCopyVerify +
           kAllDoneRead,
       0, [=] { return diskette_changed(ImagerSplitOf("my old disk")); }, true,
       [](const TempDir& dir) {
         ExpectFatDiskette(dir, "b.img",
                           {{"my old disk.CHK", "Number_of_disks = 3\n"},
                            {"my old disk.ZLB", Cylinders(0, 39)},
                            {"my old disk.Z01", Cylinders(39, 78)},
                            {"my old disk.Z02", Cylinders(78, 80)}});
       }},
      // "[" and "]" are mtools' pattern characters: such names are erased,
      // copied and verified as they are.
      {"CopyNameWithBrackets", "trakkel", {"/d", "/cB", "/vc", "R", "A:", "disk[1]"},
       with_diskette({{"old[1].txt", "old"}, {"old1.txt", "older"}}), env, "\n\n", 0,
       read + kCopyInsert + kCopyErase + kCopyVerify + kAllDoneRead, 0,
       [=] { return diskette_changed({{"disk[1].RAW", Disk()}}); }, true,
       [](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", {{"disk[1].RAW", Disk()}}); }},
      // mcopy would put the image into the directory and call it done.
      {"CopyDirectoryOfThePartsNameInTheWay", "trakkel", {"/cB", "/vc", "R", "A:", "DISK"},
       with_diskette(mine, {"DISK.RAW"}), env, "\n\n", 0,
       read + kCopyInsert + kCopyVerify + "\nCan't copy DISK.RAW to B:, a directory of that name is in the way\n" +
           "\nNot copied to a diskette: DISK.RAW\n",
       1, [] { return Expected{{"DISK.RAW", Disk()}}; }, true},
      // Names a FAT diskette can't hold as written are refused before the
      // read: nothing is read, written or copied.
      {"CopyNameNotAscii", "trakkel", {"/s", "/cB", "/vc", "R", "A:", kThorn}, with_diskette(mine), env,
       "\n\n\n\n", 0,
       "\nImage file " + kThorn +
           ".CHK can't keep its name on a FAT diskette (a character that is not printable ASCII), "
           "refusing to use it\n",
       1, [] { return Expected{}; }, true},
      {"CopyNameWithQuotes", "trakkel", {"/cB", "R", "A:", kOddName}, with_diskette(mine), env, "\n\n", 0,
       "\nImage file " + kOddName +
           ".RAW can't keep its name on a FAT diskette (one of \"*:<>?\\|), refusing to use it\n",
       1, [] { return Expected{}; }, true},
  };
}

// An output is compared with the drives' media by what they are: another
// node of the same block device, a loop device and the file behind it.
std::vector<Fault> MediumIdentityFaults() {
  const auto nothing = [] { return Expected{}; };
  const auto back_raw = [](const TempDir& dir) { MakeMedium(dir, Disk(), "back.RAW"); };
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  // The test makes the link "drive" to the loop device after make has run, which lets the row name
  // the drive before the device exists.
  const std::map<std::string, std::string> loop_in_a = {{"TRAKKEL_DRIVE_A", "drive"}};
  std::vector<Fault> rows;
  // L=$(losetup -f --show back.RAW); TRAKKEL_DRIVE_A=$L trakkel R A: back
  Fault row = Row("TrakkelImageIsTheFileBehindTheLoopDeviceRead", "trakkel", {"R", "A:", "back"}, back_raw,
                  loop_in_a, "\n", MediumClash("back.RAW"), 1, nothing);
  // Drive and image look unrelated here: one is a block device, the other a plain file. They share
  // their bytes, so writing back.RAW would destroy the disk being read.
  row.loop_over = "back.RAW";
  row.loop_link = "drive";
  rows.push_back(row);
  // Row returns a fresh Fault, so assigning it clears the loop fields of the row before; they are
  // set again for this one.
  row = Row("TrakkelModeWImageIsTheFileBehindTheLoopDeviceWritten", "trakkel", {"W", "A:", "back"}, back_raw,
            loop_in_a, "", MediumClash("back.RAW"), 1, nothing);
  row.loop_over = "back.RAW";
  row.loop_link = "drive";
  rows.push_back(row);
  // mknod ALIAS.BIN b 7 N: a second node of the loop device in drive A:.
  row = Row("TrakkelImageIsAnotherNodeOfTheDeviceRead", "trakkel", {"/m", "R", "A:", "ALIAS"}, disk_in_a,
            loop_in_a, "\n", MediumClash("ALIAS.BIN"), 1, nothing);
  row.loop_over = "a.img";
  row.loop_link = "drive";
  row.loop_alias = "ALIAS.BIN";
  rows.push_back(row);
  row = Row("TrakkelImageIsALoopDeviceOverTheDiskImage", "trakkel", {"/m", "R", "A:", "LOOP"}, disk_in_a,
            {{"TRAKKEL_DRIVE_A", "a.img"}}, "\n", MediumClash("LOOP.BIN"), 1, nothing);
  row.loop_over = "a.img";
  row.loop_link = "LOOP.BIN";
  rows.push_back(row);
  // TRAKKEL_DRIVE_B=$PWD/FAT.RAW trakkel /cB R A: FAT: the image would be
  // written over the FAT diskette it is to be copied onto.
  rows.push_back(Row("TrakkelImageIsTheCopyDrivesDiskette", "trakkel", {"/cB", "R", "A:", "FAT"},
                     [](const TempDir& dir) {
                       MakeMedium(dir, Disk());
                       // /cB makes drive B: the diskette to copy onto, and the image name FAT
                       // gives FAT.RAW, the very file that is drive B:.
                       WriteFile(dir / "FAT.RAW", "a FAT diskette");
                     },
                     {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "FAT.RAW"}}, "\n",
                     MediumClash("FAT.RAW", 'B'), 1, nothing));
  // Both drives' media are kept, /c or not.
  rows.push_back(Row("TrakkelPartIsTheOtherDrivesDiskette", "trakkel", {"/s", "R", "A:", "DISK"},
                     [](const TempDir& dir) {
                       MakeMedium(dir, Disk());
                       MakeMedium(dir, OtherDisk(), "b.img");
                       // DISK.Z01 is the second part to be written, yet the clash is found before
                       // the prompt, while no member has been created.
                       HardLink(dir, "b.img", "DISK.Z01");
                     },
                     {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "b.img"}}, "\n",
                     MediumClash("DISK.Z01", 'B'), 1, nothing));
  return rows;
}

// An output that is standard input or output would mix the texts into the
// data, or eat the answers; standard output itself is checked too.
std::vector<Fault> StandardStreamFaults() {
  const auto raw_in = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); };
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const std::string kMorfexIsOutput =
      kMorfexBanner + "\nCan't convert, destfile /dev/stdout is standard output\n";
  std::vector<Fault> rows;
  // morfex rm disk.img /dev/stdout > x.bin
  Fault row = Row("MorfexDestinationIsStandardOutputRedirected", "morfex", {"rm", "IN.RAW", "/dev/stdout"},
                  raw_in, {}, "", "", 1, [=] { return Expected{{"x.bin", kMorfexIsOutput}}; });
  // The shell creates x.bin and the program's texts go there, which is why the row expects an
  // empty output and finds the message in a file.
  row.redirections = "> x.bin";
  rows.push_back(row);
  // Without a redirection standard output is the pipe to the test, so the message arrives in the
  // captured output; the refusal must not depend on a regular file behind the stream.
  rows.push_back(Row("MorfexDestinationIsStandardOutputPipe", "morfex", {"rm", "IN.RAW", "/dev/stdout"}, raw_in,
                     {}, "", kMorfexIsOutput, 1, [] { return Expected{}; }));
  row = Row("MorfexDestinationIsStandardInput", "morfex", {"rm", "IN.RAW", "/dev/stdin"},
            [](const TempDir& dir) {
              WriteFile(dir / "IN.RAW", Disk());
              // answers is opened as standard input and is at the same time what /dev/stdin leads
              // to; writing the container would replace its bytes, so it must still hold "old
              // bytes" afterwards.
              WriteFile(dir / "answers", "old bytes");
            },
            {}, "", kMorfexBanner + "\nCan't convert, destfile /dev/stdin is standard input\n", 1,
            [] { return Expected{}; });
  row.redirections = "< answers";
  rows.push_back(row);
  // zelbrin -n J SET /dev/stdout > j.out
  row = Row("ZelbrinJoinDestinationIsStandardOutput", "zelbrin", {"-n", "J", "SET", "/dev/stdout"},
            [](const TempDir& dir) { MakeSet(dir); }, {}, "", "", 1, [] {
              return Expected{
                  {"j.out", kZelbrinBanner + "\n Can't open outputfile /dev/stdout: it is standard output\n"}};
            });
  row.redirections = "> j.out";
  rows.push_back(row);
  row = Row("ZelbrinSplitMemberIsStandardOutput", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
            [](const TempDir& dir) {
              MakeSource(dir);
              // The link leads through /dev/stdout to s.out. OUT.CHK is not among the expected
              // files, so part 1 is refused before the info file is created.
              SymLink(dir, "/dev/stdout", "OUT.Z01");
            },
            {}, "", "", 1, [] {
              return Expected{
                  {"s.out", kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is standard output\n"}};
            });
  row.redirections = "> s.out";
  rows.push_back(row);
  // trakkel R A: D > D.RAW
  row = Row("TrakkelImageIsStandardOutput", "trakkel", {"R", "A:", "D"},
            [](const TempDir& dir) { MakeMedium(dir, Disk()); }, env, "\n", "", 1,
            [] { return Expected{{"D.RAW", ImageRefused("D.RAW", "standard output")}}; });
  // The shell has created D.RAW under the image's own name before trakkel starts. The refusal is
  // all it holds afterwards: neither a prompt nor disk bytes went into it.
  row.redirections = "> D.RAW";
  rows.push_back(row);
  row = Row("TrakkelImageIsStandardInput", "trakkel", {"/s", "R", "A:", "D"},
            [](const TempDir& dir) {
              MakeMedium(dir, Disk());
              // This file has the info file's name and is the source of the answers at once.
              // Emptying it would take the Return away; it must keep its line feed.
              WriteFile(dir / "D.CHK", "\n");
            },
            env, "", ImageRefused("D.CHK", "standard input"), 1, [] { return Expected{}; });
  row.redirections = "< D.CHK";
  rows.push_back(row);
  // trakkel R A: Y > /dev/full: the image is whole, and the run says what
  // went wrong with its texts.
  row = Row("TrakkelStandardOutputFull", "trakkel", {"R", "A:", "Y"},
            [](const TempDir& dir) { MakeMedium(dir, Disk()); }, env, "\n", "", 1,
            [] { return Expected{{"Y.RAW", Disk()}}; });
  // /dev/full refuses writes with "No space left on device". The image is independent of that and
  // must be whole, while the status turns to 1 and standard error carries one message.
  row.redirections = "> /dev/full";
  row.err = kStandardOutputFull;
  rows.push_back(row);
  row = Row("MorfexStandardOutputFull", "morfex", {"rm", "IN.RAW", "OUT.BIN"}, raw_in, {}, "", "", 1,
            [] { return Expected{{"OUT.BIN", ContainerOf(Disk())}}; });
  row.redirections = "> /dev/full";
  row.err = kStandardOutputFull;
  rows.push_back(row);
  row = Row("ZelbrinStandardOutputFull", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
            [](const TempDir& dir) { MakeSource(dir); }, {}, "", "", 1, [] { return SplitOf("OUT"); });
  row.redirections = "> /dev/full";
  row.err = kStandardOutputFull;
  rows.push_back(row);
  // A refused command line stays a refused command line.
  row = Row("ZelbrinUsageToAFullStandardOutput", "zelbrin", {}, nullptr, {}, "", "", 2,
            [] { return Expected{}; });
  // The usage text can't be written either, yet the status stays 2: the failed output must not
  // turn a refusal into a plain failure.
  row.redirections = "> /dev/full";
  row.err = kStandardOutputFull;
  rows.push_back(row);
  return rows;
}

// Members of the set written are compared with each other, and a read or
// split that ends early takes away what an earlier disk left under the
// names of the parts it did not reach.
std::vector<Fault> SetMemberFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto earlier_disk = [](const TempDir& dir) {
    // Writes the info file and three parts of Disk(), then replaces the parts with those of
    // OtherDisk(), so that leftovers can be told from what the new read writes. Part 2 runs from
    // 78 to min(80, 117), two cylinders.
    for (const auto& [name, bytes] : ImagerSplitOf("D")) WriteFile(dir / name, *bytes);
    for (int part = 0; part < 3; ++part) {
      const char* names[] = {"D.ZLB", "D.Z01", "D.Z02"};
      WriteFile(dir / names[part], Cylinders(part * 39, std::min(80, part * 39 + 39), OtherDisk()));
    }
  };
  // Puts leftovers just where the failing splits don't get to: parts 1 and 2. OUT.CHK and OUT.ZLB
  // are absent, so they come from the new run.
  const auto earlier_split = [](const TempDir& dir) {
    MakeSource(dir);
    WriteFile(dir / "OUT.Z01", "an earlier split's part 1");
    WriteFile(dir / "OUT.Z02", "an earlier split's part 2");
  };
  const std::string kRead = kReadPrompt + ReadProgress(0, 39);
  std::vector<Fault> rows;
  // ln -s D.ZLB D.Z01; trakkel /s R A: D
  rows.push_back(Row("TrakkelPartIsALinkToAnEarlierPart", "trakkel", {"/s", "R", "A:", "D"},
                     [](const TempDir& dir) {
                       MakeMedium(dir, Disk());
                       // At the start D.Z01 points at a file that doesn't exist, so there is
                       // nothing to compare it with. Creating D.ZLB gives the link its target, and
                       // the clash shows when part 1 is opened, after 39 cylinders.
                       SymLink(dir, "D.ZLB", "D.Z01");
                     },
                     env, "\n", kRead + ImageRefused("D.Z01", "the same file as D.ZLB"), 1, [] {
                       return Expected{{"D.CHK", "Number_of_disks = 3\n"}, {"D.ZLB", Cylinders(0, 39)}};
                     }));
  rows.push_back(Row("TrakkelPartsLinkedBeforeTheRun", "trakkel", {"/s", "R", "A:", "D"},
                     [](const TempDir& dir) {
                       MakeMedium(dir, Disk());
                       WriteFile(dir / "D.ZLB", "an earlier part 0");
                       // Here both names exist and share an inode before the run, so the clash is
                       // found at once and the old part 0 keeps its bytes.
                       HardLink(dir, "D.ZLB", "D.Z02");
                     },
                     env, "\n", ImageRefused("D.Z02", "the same file as D.ZLB"), 1, [] { return Expected{}; }));
  rows.push_back(Row("ZelbrinSplitPartIsALinkToAnEarlierPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
                     [](const TempDir& dir) {
                       MakeSource(dir);
                       SymLink(dir, "OUT.ZLB", "OUT.Z01");
                     },
                     {}, "", kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is the same file as OUT.ZLB\n",
                     1, [] {
                       // What was written before the refusal stays: the info file, which already
                       // names 3 disks, and part 0.
                       Expected files = SplitOf("OUT");
                       files.erase("OUT.Z01");
                       files.erase("OUT.Z02");
                       return files;
                     }));
  // The hard link shares the info file's bytes; part 2 is refused.
  rows.push_back(Row("ZelbrinSplitPartIsAHardLinkToTheInfoFile", "zelbrin",
                     {"-n", "-v1000", "S", "IN", "OUT"},
                     [](const TempDir& dir) {
                       MakeSource(dir);
                       WriteFile(dir / "OUT.CHK", "an earlier info file");
                       // Unlike trakkel's linked parts above, this clash among members isn't found
                       // at the start: parts 0 and 1 are written before part 2's turn comes.
                       HardLink(dir, "OUT.CHK", "OUT.Z02");
                     },
                     {}, "", kZelbrinBanner + "\n Can't open outputfile OUT.Z02: it is the same file as OUT.CHK\n",
                     1, [] {
                       Expected files = SplitOf("OUT");
                       files["OUT.Z02"] = "NUMBEROFDISKS = 3 ";
                       return files;
                     }));
  // A second /s read into the same name fails part way: the earlier disk's
  // part 2 would be joined with this disk's parts 0 and 1.
  Fault row = Row("TrakkelFailedReadRemovesAnEarlierDisksLaterPart", "trakkel", {"/s", "R", "A:", "D"},
                  [=](const TempDir& dir) {
                    earlier_disk(dir);
                    // 50 cylinders fill part 0 and put 11 into part 1 before the read fails, so
                    // D.Z02 is the one name the run has not reached.
                    MakeMedium(dir, Cylinders(0, 50));
                  },
                  env, "\n",
                  kReadPrompt + ReadProgress(0, 50) + ReadFails(50, "Sector not found error") +
                      RemovedFromAnotherDisk("D.Z02"),
                  1, [] {
                    return Expected{{"D.CHK", "Number_of_disks = 3\n"},
                                    {"D.ZLB", Cylinders(0, 39)},
                                    {"D.Z01", Cylinders(39, 50)}};
                  });
  row.gone = {"D.Z02"};
  rows.push_back(row);
  // What is not a plain file of the set's own stays: a link to elsewhere.
  rows.push_back(Row("TrakkelFailedReadKeepsALinkUnderALaterPartsName", "trakkel", {"/s", "R", "A:", "D"},
                     [](const TempDir& dir) {
                       MakeMedium(dir, Cylinders(0, 50));
                       WriteFile(dir / "ELSEWHERE", "not a part");
                       // Neither ELSEWHERE nor the link is named among the expected or the removed
                       // files, so both must stand unchanged, and no removal is announced.
                       SymLink(dir, "ELSEWHERE", "D.Z02");
                     },
                     env, "\n", kReadPrompt + ReadProgress(0, 50) + ReadFails(50, "Sector not found error"), 1,
                     [] {
                       return Expected{{"D.CHK", "Number_of_disks = 3\n"},
                                       {"D.ZLB", Cylinders(0, 39)},
                                       {"D.Z01", Cylinders(39, 50)}};
                     }));
  row = Row("TrakkelPartThatCantBeCreatedRemovesAnEarlierDisksLaterPart", "trakkel", {"/s", "R", "A:", "D"},
            [](const TempDir& dir) {
              MakeMedium(dir, Disk());
              // The directory makes the creation of part 1 fail. It stays, while D.Z02 after it, a
              // plain file, is removed; trakkel gives the system's reason and asks no retry
              // question.
              fs::create_directory(dir / "D.Z01");
              WriteFile(dir / "D.Z02", "an earlier disk's part 2");
            },
            env, "\n",
            kRead + "\nCan't open file!\nD.Z01: Is a directory\n" + RemovedFromAnotherDisk("D.Z02"), 1,
            [] { return Expected{{"D.CHK", "Number_of_disks = 3\n"}, {"D.ZLB", Cylinders(0, 39)}}; });
  row.gone = {"D.Z02"};
  rows.push_back(row);
  row = Row("ZelbrinFailedSplitRemovesAnEarlierSplitsLaterParts", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
            earlier_split, {}, "",
            kZelbrinBanner + ZelbrinWriteError("OUT.ZLB") + ZelbrinRemoved("OUT.Z01") + ZelbrinRemoved("OUT.Z02"), 1,
            [] { return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 700)}}; });
  // 700 bytes let the 18-byte info file through and stop part 0 at 700 of its 1000. Parts 1 and 2
  // were not reached, and their removal is told in the order of their numbers.
  row.file_size_limit = 700;
  row.gone = {"OUT.Z01", "OUT.Z02"};
  rows.push_back(row);
  row = Row("ZelbrinQuitRemovesAnEarlierSplitsLaterPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
            [=](const TempDir& dir) {
              earlier_split(dir);
              // Part 1 is turned into a directory, which brings the retry question; after the q,
              // the plain file OUT.Z02 is removed and the directory left alone.
              fs::remove(dir / "OUT.Z01");
              fs::create_directory(dir / "OUT.Z01");
            },
            {}, "q\n", kZelbrinBanner + RetryOutputfile("OUT.Z01") + ZelbrinRemoved("OUT.Z02"), 1,
            [] { return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 1000)}}; });
  row.gone = {"OUT.Z02"};
  rows.push_back(row);
  return rows;
}

// FIFOs, sockets and devices: nothing waits for ever in open(), and each
// is refused with its name; /dev/null still takes an output away.
std::vector<Fault> NotAFileFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto medium_and_fifo = [](const std::string& name) {
    return [name](const TempDir& dir) {
      MakeMedium(dir, Disk());
      Fifo(dir, name);
    };
  };
  const auto set_with_fifo = [](const std::string& name) {
    return [name](const TempDir& dir) {
      MakeSet(dir);
      // mkfifo fails on a name that exists, so the plain member goes first.
      fs::remove(dir / name);
      Fifo(dir, name);
    };
  };
  const auto nothing = [] { return Expected{}; };
  const std::vector<std::string> join = {"-n", "J", "SET", "JOINED"};
  // The trakkel rows expect no prompt in front of the refusal, so the kind of file is checked
  // before the disk is asked for. A split part or a join's destination is refused with nothing
  // written, but a member to be read is looked at when its turn comes, so the join with a FIFO as
  // part 1 keeps the 1000 bytes of part 0. The /dev/null rows succeed and leave no new file.
  return {
      Row("TrakkelDriveIsAFifo", "trakkel", {"R", "A:", "DISK"}, [](const TempDir& dir) { Fifo(dir, "drive"); },
          {{"TRAKKEL_DRIVE_A", "drive"}}, "\n", NotAMedium("drive"), 1, nothing),
      Row("TrakkelModeWDriveIsAFifo", "trakkel", {"W", "A:", "DISK"},
          [](const TempDir& dir) {
            Fifo(dir, "drive");
            WriteFile(dir / "DISK.RAW", Disk());
          },
          {{"TRAKKEL_DRIVE_A", "drive"}}, "", NotAMedium("drive"), 1, nothing),
      Row("TrakkelCopyDriveIsAFifo", "trakkel", {"/cB", "R", "A:", "DISK"}, medium_and_fifo("fat"),
          {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "fat"}}, "\n", NotAMedium("fat", 'B'), 1, nothing),
      Row("TrakkelDriveIsACharacterDevice", "trakkel", {"R", "A:", "DISK"}, nullptr,
          {{"TRAKKEL_DRIVE_A", "/dev/zero"}}, "\n", NotAMedium("/dev/zero"), 1, nothing),
      Row("TrakkelImageIsAFifo", "trakkel", {"R", "A:", "DISK"}, medium_and_fifo("DISK.RAW"), env, "\n",
          ImageRefused("DISK.RAW", "not a regular file"), 1, nothing),
      Row("TrakkelInfoFileIsAFifo", "trakkel", {"/s", "R", "A:", "DISK"}, medium_and_fifo("DISK.CHK"), env, "\n",
          ImageRefused("DISK.CHK", "not a regular file"), 1, nothing),
      Row("TrakkelPartIsAFifo", "trakkel", {"/s", "R", "A:", "DISK"}, medium_and_fifo("DISK.Z02"), env, "\n",
          ImageRefused("DISK.Z02", "not a regular file"), 1, nothing),
      Row("TrakkelModeWImageIsAFifo", "trakkel", {"W", "A:", "DISK"}, medium_and_fifo("DISK.RAW"), env, "",
          ImageRefused("DISK.RAW", "not a regular file"), 1, nothing),
      Row("MorfexSourceIsAFifo", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
          [](const TempDir& dir) { Fifo(dir, "IN.RAW"); }, {}, "",
          kMorfexBanner + "\nCan't open srcfile IN.RAW: it is not a regular file\n", 1, nothing),
      Row("MorfexDestinationIsAFifo", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
          [](const TempDir& dir) {
            WriteFile(dir / "IN.RAW", Disk());
            Fifo(dir, "OUT.BIN");
          },
          {}, "", kMorfexBanner + "\nCan't open destfile OUT.BIN: it is not a regular file\n", 1, nothing),
      Row("MorfexIntoDevNull", "morfex", {"rm", "IN.RAW", "/dev/null"},
          [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); }, {}, "", kMorfexBanner, 0, nothing),
      Row("ZelbrinSplitSourceIsAFifo", "zelbrin", {"-n", "S", "IN", "OUT"},
          [](const TempDir& dir) { Fifo(dir, "IN"); }, {}, "", kZelbrinBanner + ZelbrinNotAFile("inputfile", "IN"),
          1, nothing),
      Row("ZelbrinSplitPartIsAFifo", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
          [](const TempDir& dir) {
            MakeSource(dir);
            Fifo(dir, "OUT.Z01");
          },
          {}, "", kZelbrinBanner + ZelbrinNotAFile("outputfile", "OUT.Z01"), 1, nothing),
      Row("ZelbrinJoinInfoFileIsAFifo", "zelbrin", join, set_with_fifo("SET.CHK"), {}, "",
          kZelbrinBanner + ZelbrinNotAFile("inputfile", "SET.CHK"), 1, nothing),
      Row("ZelbrinJoinPartIsAFifo", "zelbrin", join, set_with_fifo("SET.Z01"), {}, "",
          kZelbrinBanner + ZelbrinNotAFile("inputfile", "SET.Z01"), 1,
          [] { return Expected{{"JOINED", SetSource().substr(0, 1000)}}; }),
      Row("ZelbrinJoinDestinationIsAFifo", "zelbrin", join,
          [](const TempDir& dir) {
            MakeSet(dir);
            Fifo(dir, "JOINED");
          },
          {}, "", kZelbrinBanner + ZelbrinNotAFile("outputfile", "JOINED"), 1, nothing),
      Row("ZelbrinJoinIntoDevNull", "zelbrin", {"-n", "J", "SET", "/dev/null"},
          [](const TempDir& dir) { MakeSet(dir); }, {}, "", kZelbrinBanner + kJoinDone, 0, nothing),
  };
}

// A file argument without a file name, and the reasons of a file that
// can't be opened.
std::vector<Fault> FileArgumentFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  const auto nothing = [] { return Expected{}; };
  // The messages about a missing name quote the argument as it was typed. In the last two rows a
  // name is there but the open fails, and the system's reason is printed after the file's name.
  return {
      // trakkel R A: "" would write a hidden ".RAW"; R A: dir/ "dir/.RAW".
      Row("TrakkelEmptyFileArgument", "trakkel", {"R", "A:", ""}, disk_in_a, env, "\n",
          "\nNo file name in \"\"\n", 1, nothing),
      Row("TrakkelDirectoryOnlyFileArgument", "trakkel", {"/s", "R", "A:", "dir/"},
          [](const TempDir& dir) {
            MakeMedium(dir, Disk());
            fs::create_directory(dir / "dir");
          },
          env, "\n", "\nNo file name in \"dir/\"\n", 1, nothing),
      Row("TrakkelModeWDirectoryOnlyFileArgument", "trakkel", {"W", "A:", "dir/"},
          [](const TempDir& dir) {
            MakeMedium(dir, OtherDisk());
            fs::create_directory(dir / "dir");
            // An image waits under the very name that an empty file name would lead to. If the
            // argument were taken, this disk would be written over the one in drive A:, and the
            // medium would differ from the snapshot.
            WriteFile(dir / "dir/.RAW", Disk());
          },
          env, "", "\nNo file name in \"dir/\"\n", 1, nothing),
      Row("ZelbrinSplitDirectoryOnlyDestination", "zelbrin", {"-n", "S", "IN", "dir/"},
          [](const TempDir& dir) {
            MakeSource(dir);
            fs::create_directory(dir / "dir");
          },
          {}, "", kZelbrinBanner + "\n No file name in \"dir/\"\n", 1, nothing),
      Row("ZelbrinJoinEmptySource", "zelbrin", {"-n", "J", "", "OUT"},
          [](const TempDir& dir) { WriteFile(dir / ".CHK", "NUMBEROFDISKS = 0 "); }, {}, "",
          kZelbrinBanner + "\n No file name in \"\"\n", 1, nothing),
      Row("TrakkelCantOpenDestinationFileSaysWhy", "trakkel", {"R", "A:", "nodir/DISK"}, disk_in_a, env, "\n",
          kReadPrompt + "\nCan't open destination file\nnodir/DISK.RAW: No such file or directory\n", 1,
          nothing),
      Row("TrakkelModeWCantOpenInputFileSaysWhy", "trakkel", {"W", "A:", "DISK"}, disk_in_a, env, "",
          "\nCan't open input file \nDISK.RAW: No such file or directory\n", 1, nothing),
  };
}

// morfex tests the mode and the size before it empties the destination.
std::vector<Fault> RefusedConversionFaults() {
  const auto both = [](const TempDir& dir) {
    WriteFile(dir / "games.dsk", Disk());
    WriteFile(dir / "GAMES.BIN", ContainerOf(OtherDisk()));
  };
  const auto nothing = [] { return Expected{}; };
  // The first three rows find an existing destination unchanged; an unknown mode counts as a wrong
  // command line and gives status 2, the refused contents 1. In the last row the destination is
  // new, and the refusal leaves it there empty.
  return {
      // morfex mr games.dsk GAMES.BIN: the arguments swapped.
      Row("MorfexSwappedArgumentsLeaveTheDestinationWhole", "morfex", {"mr", "games.dsk", "GAMES.BIN"}, both, {},
          "", kMorfexBanner + "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n", 1, nothing),
      Row("MorfexWrongModeLeavesTheDestinationWhole", "morfex", {"rm", "GAMES.BIN", "games.dsk"}, both, {}, "",
          kMorfexBanner + "\nCan't convert, file is not a raw file\n", 1, nothing),
      Row("MorfexUnknownModeLeavesTheDestinationWhole", "morfex", {"mx", "games.dsk", "GAMES.BIN"}, both, {}, "",
          kMorfexBanner + "\nUnknown mode!\n", 2, nothing),
      Row("MorfexRefusedConversionCreatesANewDestinationEmpty", "morfex", {"mr", "games.dsk", "NEW.RAW"}, both, {},
          "", kMorfexBanner + "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n", 1,
          [] { return Expected{{"NEW.RAW", ""}}; }),
  };
}

std::vector<Fault> AllFaults() {
  std::vector<Fault> rows;
  // The groups go into one suite, so a row's name may not occur twice in the whole list. They are
  // built when GoogleTest asks for the parameters, before a test runs, which is why rows hold
  // functions for work that needs a directory or a program.
  for (auto group : {TrakkelMediumFaults(), FullDiskFaults(), EndOfInputFaults(), SplitSetFaults(),
                     SameFileFaults(), NameFaults(), CopyStepFaults(), MediumIdentityFaults(),
                     StandardStreamFaults(), SetMemberFaults(), NotAFileFaults(), FileArgumentFaults(),
                     RefusedConversionFaults()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Fault> {};

// Sets up the row's files, takes a snapshot, runs the program once under the deadline and compares
// what it left. The comparisons use EXPECT, so one wrong text doesn't hide a damaged file in the
// same run.
TEST_P(FaultMatrix, EndsWithItsMessageAndLosesNothing) {
  const Fault& row = GetParam();
  if (row.uses_mtools && !HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  TempDir dir;
  if (row.make) row.make(dir);
  // make is a plain function, so a fatal failure in it ends just that function; without this line
  // the program would run on half-made sources.
  if (::testing::Test::HasFatalFailure()) return;
  // Declared after dir, so it is destroyed first: the LoopDevice goes before the directory with
  // its backing file does.
  std::optional<testing_support::LoopDevice> loop;
  if (!row.loop_over.empty()) {
    loop.emplace(dir / row.loop_over);
    if (loop->device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
    // The link comes before the alias, because AliasNode finds the device number through it.
    fs::create_symlink(loop->device(), dir / row.loop_link);
    if (!row.loop_alias.empty()) AliasNode(dir, row.loop_link, row.loop_alias);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Taken after the links and nodes are in place, so these count as files that were there before
  // the run.
  const Files before = Snapshot(dir.path());

  RunOptions options;
  options.cwd = dir.path();
  options.input = row.input;
  options.file_size_limit = row.file_size_limit;
  for (const auto& [name, value] : row.env) options.env[name] = value;
  // An empty optional takes the variable out of the environment, whatever the machine running the
  // tests has set.
  if (row.program == "trakkel") options.env["COMSPEC"] = std::nullopt;
  const RunResult result = RunDeadlined(row.program, row.args, options, row.redirections);

  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.exit_code, row.exit_code);
  if (!row.uses_mtools) {
    EXPECT_EQ(result.err, row.err);
  }
  // files() is called here for the first time, after the run. A file that is in neither list must
  // equal its snapshot.
  ExpectFiles(before, Snapshot(dir.path()), row.files(), row.gone);
  if (row.check) row.check(dir);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(AllFaults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The medium changes while trakkel waits at its prompt, after the probe read
// has looked at the diskette in A:. The prompt asks for a disk, so the disk
// standing there at the Return is the one the run reads; none there is a
// drive that is not ready.

struct Swap {
  std::string name;
  std::function<void(const TempDir&)> change;  // done while trakkel waits
  std::string out;                             // after the prompt
  int exit_code;
  Expected files;              // the image file and the media afterwards
  std::set<std::string> gone;  // moved away by the change
};

void PrintTo(const Swap& swap, std::ostream* os) { *os << swap.name; }

class MediumChangedAtThePrompt : public ::testing::TestWithParam<Swap> {};

TEST_P(MediumChangedAtThePrompt, TheDiskThereAtTheReturnIsRead) {
  const Swap& swap = GetParam();
  TempDir dir;
  MakeMedium(dir, Disk());
  MakeMedium(dir, OtherDisk(), "b.img");
  const Files before = Snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  InteractiveProgram trakkel(kTimeoutTool, Deadlined("trakkel", {"R", "A:", "DISK"}), options);
  // The prompt proves that the probe read is over, so the change falls between the probe and the
  // read of the disk. Without the wait the run might see the new state from its start.
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt, kTimeoutSeconds)) << trakkel.out();
  swap.change(dir);
  // The Return must follow the change, because it starts the read.
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, kReadPrompt + swap.out);
  EXPECT_EQ(result.exit_code, swap.exit_code);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), swap.files, swap.gone);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, MediumChangedAtThePrompt,
    ::testing::Values(
        Swap{"AnotherDiskInserted",
             [](const TempDir& dir) { fs::rename(dir / "b.img", dir / "a.img"); },
             ReadProgress(0, 80) + kAllDoneRead,
             0,
             {{"a.img", OtherDisk()}, {"DISK.RAW", OtherDisk()}},
             {"b.img"}},
        Swap{"DiskTakenOut", [](const TempDir& dir) { fs::rename(dir / "a.img", dir / "out.img"); },
             ReadFails(0, "Bios error %x80"), 1, {{"out.img", Disk()}, {"DISK.RAW", ""}}, {"a.img"}}),
    [](const ::testing::TestParamInfo<Swap>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Block devices: loop devices over image files in the working directory
// (root only; skipped where losetup can't make one), for the faults an
// image file can't show: a device that refuses writes, a disk larger than
// a diskette, a disk swapped behind the device at the prompt.

struct DeviceFault {
  std::string name;
  std::vector<std::string> losetup;  // options
  // Written to medium.img, which becomes the device. The snapshot includes that file, so a write
  // through the device shows as a change.
  std::string medium;                // bytes behind the device
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;
  std::string out;  // "%s" stands for the device's path
  int exit_code;
  std::function<Expected()> files;
};

void PrintTo(const DeviceFault& row, std::ostream* os) { *os << row.name; }

// The device path is known only once losetup has run, so rows hold a placeholder. The first "%s"
// is replaced; a text without one comes back unchanged.
std::string WithDevice(std::string text, const std::string& device) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, device);
  return text;
}

class DeviceFaults : public ::testing::TestWithParam<DeviceFault> {};

TEST_P(DeviceFaults, EndsWithItsMessageAndLosesNothing) {
  const DeviceFault& row = GetParam();
  TempDir dir;
  WriteFile(dir / "medium.img", row.medium);
  if (row.make) row.make(dir);
  // The device node lies outside the working directory, so the snapshot can be taken before it
  // exists; it needs just the backing file.
  const Files before = Snapshot(dir.path());
  testing_support::LoopDevice loop(dir / "medium.img", row.losetup);
  if (loop.device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
  RunOptions options;
  options.cwd = dir.path();
  options.input = "\n";
  options.env["TRAKKEL_DRIVE_A"] = loop.device();
  const RunResult result = RunDeadlined("trakkel", row.args, options);
  EXPECT_EQ(result.out, WithDevice(row.out, loop.device()));
  EXPECT_EQ(result.exit_code, row.exit_code);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), row.files());
}

// 10 << 20 is 10485760 bytes, far beyond one diskette: refused for writing, while a read takes the
// first 1474560. The 737280 bytes of the small device are half a diskette, and the write fails at
// cylinder 0 before one of them changes. The read-only device answers like a write-protected image
// file.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceFaults,
    ::testing::Values(
        // The device opens for writing and refuses the write (EPERM).
        DeviceFault{"ReadOnlyDeviceModeW", {"--read-only"}, OtherDisk(), {"W", "A:", "DISK"},
                    [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                    WriteFails(0, "Write protect error"), 1, [] { return Expected{}; }},
        DeviceFault{"ReadOnlyDeviceModeWVerified", {"--read-only"}, OtherDisk(),
                    {"/vw", "/m", "W", "A:", "DISK"},
                    [](const TempDir& dir) { WriteFile(dir / "DISK.BIN", ContainerOf(Disk())); },
                    WriteFails(0, "Write protect error"), 1, [] { return Expected{}; }},
        DeviceFault{"ReadOnlyDeviceModeR", {"--read-only"}, Disk(), {"R", "A:", "DISK"}, nullptr,
                    kReadPrompt + ReadProgress(0, 80) + kAllDoneRead, 0,
                    [] { return Expected{{"DISK.RAW", Disk()}}; }},
        DeviceFault{"TenMegabyteDeviceModeWIsRefused", {}, PatternBytes(10 << 20, 12),
                    {"W", "A:", "DISK"},
                    [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                    WriteProgress(0, 1) + MediumTooLarge("%s", 10 << 20), 1,
                    [] { return Expected{}; }},
        DeviceFault{"TenMegabyteDeviceModeRReadsItsFirstDiskette", {},
                    Disk() + PatternBytes((10 << 20) - kDiskSize, 12), {"/s", "R", "A:", "DISK"},
                    nullptr, kReadPrompt + ReadProgress(0, 80) + kAllDoneRead, 0,
                    [] { return ImagerSplitOf("DISK"); }},
        DeviceFault{"SmallDeviceModeWWritesNothing", {}, Disk().substr(0, 737280),
                    {"W", "A:", "DISK"},
                    [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", OtherDisk()); },
                    WriteFails(0, "Sector not found error"), 1, [] { return Expected{}; }}),
    [](const ::testing::TestParamInfo<DeviceFault>& info) { return info.param.name; });

// The disk behind a read-only loop device is swapped while trakkel waits at
// its prompt: the new disk is read.
TEST(DeviceSwappedAtThePrompt, TheNewDiskIsRead) {
  TempDir dir;
  MakeMedium(dir, Disk());
  MakeMedium(dir, OtherDisk(), "b.img");
  const Files before = Snapshot(dir.path());
  // Linux changes the file behind a loop device in use just when the device is read-only and both
  // files have the same size; a.img and b.img are 1474560 bytes each.
  testing_support::LoopDevice loop(dir / "a.img", {"--read-only"});
  if (loop.device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = loop.device();
  InteractiveProgram trakkel(kTimeoutTool, Deadlined("trakkel", {"R", "A:", "DISK"}), options);
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt, kTimeoutSeconds)) << trakkel.out();
  ASSERT_TRUE(loop.SwapDisk(dir / "b.img"));
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, kReadPrompt + ReadProgress(0, 80) + kAllDoneRead);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), {{"DISK.RAW", OtherDisk()}});
}

// ---------------------------------------------------------------------------
// Something changes while a program waits at a prompt, or a signal ends it
// there. Each step waits for a text, makes its change and sends its answer;
// a row with a signal sends it after its last step instead of going on.

struct Step {
  // The text that must have appeared before the change is made. A change that came sooner could
  // meet the program before it has done the checks that precede its prompt.
  std::string wait;
  std::function<void(const TempDir&)> change = nullptr;
  std::string send = "\n";
};

struct PromptFault {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;
  std::map<std::string, std::string> env;
  std::vector<Step> steps;
  // 0 means that the run ends by itself. Otherwise the expected status is 128 plus this number,
  // 130 for SIGINT.
  int signal = 0;
  std::string out;
  std::string err;
  int exit_code = 0;
  std::function<Expected()> files;
  std::set<std::string> gone = {};
};

void PrintTo(const PromptFault& row, std::ostream* os) { *os << row.name; }

class AtAPrompt : public ::testing::TestWithParam<PromptFault> {};

// Plays the steps against a running program and then compares texts, status and files as the
// matrix does.
TEST_P(AtAPrompt, EndsWithItsMessageAndLosesNothing) {
  const PromptFault& row = GetParam();
  TempDir dir;
  if (row.make) row.make(dir);
  if (::testing::Test::HasFatalFailure()) return;
  // Taken before the steps, so what a step changes counts as a change and has to be in the row's
  // files or gone.
  const Files before = Snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  for (const auto& [name, value] : row.env) options.env[name] = value;
  InteractiveProgram program(kTimeoutTool, Deadlined(row.program, row.args), options);
  for (const Step& step : row.steps) {
    ASSERT_TRUE(program.WaitFor(step.wait, kTimeoutSeconds)) << program.out();
    if (step.change) step.change(dir);
    // Comparing addresses finds the last step, as step refers to the element itself. With a signal
    // its answer is held back, so the signal meets the program still waiting at that prompt.
    if (&step != &row.steps.back() || !row.signal) {
      ASSERT_TRUE(program.Send(step.send));
    }
  }
  if (row.signal) {
    // Standard input stays open until the signal has ended the run: at its
    // end the prompt would go on.
    program.Signal(row.signal);
    EXPECT_TRUE(program.WaitForEnd(kTimeoutSeconds));
  }
  const RunResult result = program.Finish();
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, row.err);
  EXPECT_EQ(result.exit_code, row.exit_code);
  ExpectFiles(before, Snapshot(dir.path()), row.files(), row.gone);
}

std::vector<PromptFault> PromptFaults() {
  const std::string kZelbrinSame = "\n Can't open outputfile out/SET.Z01: it is the inputfile\n";
  // A symbolic link appears among the files as "-> " and its target. In the first row drive.img
  // doesn't exist at the start, so the clash with D.RAW arises during the wait; a check made
  // before the prompt can't find it, and one made after the Return must.
  return {
      // ln -s D.RAW drive.img while trakkel waits, with TRAKKEL_DRIVE_A=drive.img:
      // the image to write is now the disk to read.
      {"TrakkelLinkPlacedAtTheReadPrompt", "trakkel", {"R", "A:", "D"},
       [](const TempDir& dir) { WriteFile(dir / "D.RAW", OtherDisk()); }, {{"TRAKKEL_DRIVE_A", "drive.img"}},
       {{kReadPrompt, [](const TempDir& dir) { SymLink(dir, "D.RAW", "drive.img"); }}}, 0,
       kReadPrompt + MediumClash("D.RAW"), "", 1, [] { return Expected{{"drive.img", "-> D.RAW"}}; }},
      {"TrakkelPartLinkedToTheDiskAtTheReadPrompt", "trakkel", {"/s", "R", "A:", "D"},
       [](const TempDir& dir) { MakeMedium(dir, Disk()); }, {{"TRAKKEL_DRIVE_A", "a.img"}},
       {{kReadPrompt, [](const TempDir& dir) { HardLink(dir, "a.img", "D.Z01"); }}}, 0,
       kReadPrompt + ReadProgress(0, 39) + MediumClash("D.Z01"), "", 1,
       [] {
         // D.Z01 is now a.img under another name, so it must still hold the whole disk: emptying
         // it as part 1 would have destroyed the medium in the middle of the read.
         return Expected{{"D.CHK", "Number_of_disks = 3\n"}, {"D.ZLB", Cylinders(0, 39)}, {"D.Z01", Disk()}};
       }},
      // The destination's directory is re-pointed at the prompt for disk 2,
      // to where the source lies under the name of part 1.
      {"ZelbrinSplitDestinationRepointedAtADiskPrompt", "zelbrin", {"-v1000", "S", "d2/SET.Z01", "out/SET"},
       [](const TempDir& dir) {
         fs::create_directory(dir / "d1");
         fs::create_directory(dir / "d2");
         // The source already has the name that part 1 of the set gets, but in d2, while out leads
         // to d1; at the start there is no clash.
         MakeSource(dir, "d2/SET.Z01");
         SymLink(dir, "d1", "out");
       },
       {},
       {{InsertDisk(1)},
        {InsertDisk(2),
         [](const TempDir& dir) {
           // remove takes away the link and not the directory behind it. From here on out/SET.Z01
           // is d2/SET.Z01, the file being split, so the check has to be made again when part 1 is
           // created.
           fs::remove(dir / "out");
           SymLink(dir, "d2", "out");
         }}},
       0, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + kZelbrinSame, "", 1,
       [] {
         // The info file and part 0 went to d1 before the change. d2/SET.Z01 isn't listed, so the
         // source must be unchanged.
         return Expected{{"d1/SET.CHK", "NUMBEROFDISKS = 3 "},
                         {"d1/SET.ZLB", SetSource().substr(0, 1000)},
                         {"out", "-> d2"}};
       }},
      {"ZelbrinJoinPartLinkedToTheDestinationAtADiskPrompt", "zelbrin", {"J", "SET", "JOINED"},
       [](const TempDir& dir) { MakeSet(dir); }, {},
       {{InsertDisk(1)},
        {InsertDisk(2),
         [](const TempDir& dir) {
           // By this time JOINED holds part 0. As SET.Z01 it would be read and appended to itself,
           // so the join must see that the part is its own destination.
           fs::remove(dir / "SET.Z01");
           HardLink(dir, "JOINED", "SET.Z01");
         }}},
       0, kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + "\n Can't open outputfile JOINED: it is a member of the set\n",
       "", 1,
       [] {
         // Both names show the same 1000 bytes, part 0, which proves that nothing was added to the
         // shared file.
         return Expected{{"JOINED", SetSource().substr(0, 1000)}, {"SET.Z01", SetSource().substr(0, 1000)}};
       }},
      // Signals: the run ends by the signal, saying what it leaves incomplete.
      {"TrakkelInterruptedAtTheReadPrompt", "trakkel", {"/s", "R", "A:", "DISK"},
       [](const TempDir& dir) { MakeMedium(dir, Disk()); }, {{"TRAKKEL_DRIVE_A", "a.img"}}, {{kReadPrompt}},
       SIGINT, kReadPrompt, "\nInterrupted: nothing was written\n", 128 + SIGINT, [] { return Expected{}; }},
      {"TrakkelTerminatedAtTheCopyPrompt", "trakkel", {"/s", "/cB", "R", "A:", "DISK"},
       [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "b.img"}},
       {{kReadPrompt}, {"Please insert disk and hit Return\n"}}, SIGTERM,
       kReadPrompt + ReadProgress(0, 80) + "Please insert disk and hit Return\n",
       "\nInterrupted: the copy onto diskettes is incomplete\n", 128 + SIGTERM,
       [] { return ImagerSplitOf("DISK"); }},
      // The earlier split's part 2 would be joined with this one's parts.
      {"ZelbrinSplitHungUpAtADiskPrompt", "zelbrin", {"-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) {
         MakeSource(dir);
         // At the prompt for disk 2 the info file and part 0 are written and OUT.Z01 doesn't exist
         // yet. The leftover part 2 must go even though a signal ends the run, and its removal is
         // told after the interruption, on standard error. SIGHUP is 1, so the status is 129.
         WriteFile(dir / "OUT.Z02", "an earlier split's part 2");
       },
       {}, {{InsertDisk(1)}, {InsertDisk(2)}}, SIGHUP, kZelbrinBanner + InsertDisk(1) + InsertDisk(2),
       "\n Interrupted: OUT.Z01 and the parts after it are not written\n" + ZelbrinRemoved("OUT.Z02"),
       128 + SIGHUP,
       [] { return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 1000)}}; },
       {"OUT.Z02"}},
      {"ZelbrinJoinInterruptedAtADiskPrompt", "zelbrin", {"J", "SET", "JOINED"},
       [](const TempDir& dir) { MakeSet(dir); }, {}, {{InsertDisk(1)}, {InsertDisk(2)}}, SIGINT,
       kZelbrinBanner + InsertDisk(1) + InsertDisk(2), "\n Interrupted: JOINED is incomplete\n", 128 + SIGINT,
       [] { return Expected{{"JOINED", SetSource().substr(0, 1000)}}; }},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, AtAPrompt, ::testing::ValuesIn(PromptFaults()),
                         [](const ::testing::TestParamInfo<PromptFault>& info) { return info.param.name; });

// trakkel R A: D | head -c 10: the reader of standard output goes away.
// The run is not ended by SIGPIPE part way: it finishes the image, tells
// the failure once on standard error and ends with status 1.
TEST(StandardOutputGoesAway, TheRunEndsCleanlyAndSaysSo) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string prompt;
    std::string answers;
    std::function<Expected()> files;
  };
  // The answers are what the program needs after its output is gone: one Return for trakkel's
  // prompt, three for the three disks of 2500 bytes at 1000.
  const Case cases[] = {
      {"trakkel", {"R", "A:", "D"}, kReadPrompt, "\n", [] { return Expected{{"D.RAW", Disk()}}; }},
      {"zelbrin", {"-v1000", "S", "IN", "OUT"}, InsertDisk(1), "\n\n\n", [] { return SplitOf("OUT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    MakeMedium(dir, Disk());
    MakeSource(dir);
    const Files before = Snapshot(dir.path());
    RunOptions options;
    options.cwd = dir.path();
    options.env["TRAKKEL_DRIVE_A"] = "a.img";
    InteractiveProgram program(kTimeoutTool, Deadlined(c.program, c.args), options);
    ASSERT_TRUE(program.WaitFor(c.prompt, kTimeoutSeconds)) << program.out();
    // Closed after the first prompt has arrived and before it is answered, so the texts that
    // follow meet a pipe without a reader.
    program.CloseOutput();
    ASSERT_TRUE(program.Send(c.answers));
    const RunResult result = program.Finish();
    // One message is expected, however many texts could not go out.
    EXPECT_EQ(result.err, "\nWrite error on standard output: Broken pipe\n");
    EXPECT_EQ(result.exit_code, 1);
    ExpectFiles(before, Snapshot(dir.path()), c.files());
  }
}

// ---------------------------------------------------------------------------
// A program started with standard input or output closed: the first files
// it opens would get those descriptor numbers, and its console texts must
// never end up in one of them (a diskette image opened for writing above
// all). The files are written whole; the texts go nowhere, and the first
// of them fails the run as a full disk behind standard output does.

struct ClosedStreams {
  std::string name;
  std::string redirections;  // for the shell that starts the program: "<&-", ">&-"
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;
  std::function<Expected()> files;
};

void PrintTo(const ClosedStreams& row, std::ostream* os) { *os << row.name; }

class StandardStreamsClosed : public ::testing::TestWithParam<ClosedStreams> {};

TEST_P(StandardStreamsClosed, NoTextGoesIntoAFile) {
  const ClosedStreams& row = GetParam();
  TempDir dir;
  row.make(dir);
  const Files before = Snapshot(dir.path());
  // Built like the shell form of RunDeadlined: "<&-" and ">&-" close the descriptors in the shell,
  // and exec hands that state to the program. A file opened next would get the lowest free number,
  // 0 or 1.
  std::vector<std::string> args = {"-k", "5", std::to_string(kTimeoutSeconds), "/bin/sh", "-c",
                                   "exec \"$@\" " + row.redirections, "sh", ProgramPath(row.program)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  const RunResult result = RunProgram(kTimeoutTool, args, options);
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "\nWrite error on standard output: Bad file descriptor\n");
  ExpectFiles(before, Snapshot(dir.path()), row.files());
}

// Without standard input a prompt goes on as at the end of the input, so the rows with "<&-" need
// neither -n nor an answer. In the mode W rows a.img must hold exactly Disk(): a console text that
// reached the medium would show there.
INSTANTIATE_TEST_SUITE_P(
    Rows, StandardStreamsClosed,
    ::testing::Values(
        ClosedStreams{"TrakkelModeWOutputClosed", ">&-", "trakkel", {"W", "A:", "DISK"},
                      [](const TempDir& dir) {
                        MakeMedium(dir, OtherDisk());
                        WriteFile(dir / "DISK.RAW", Disk());
                      },
                      [] { return Expected{{"a.img", Disk()}}; }},
        ClosedStreams{"TrakkelModeWBothClosed", "<&- >&-", "trakkel", {"/vw", "W", "A:", "DISK"},
                      [](const TempDir& dir) {
                        MakeMedium(dir, OtherDisk());
                        WriteFile(dir / "DISK.RAW", Disk());
                      },
                      [] { return Expected{{"a.img", Disk()}}; }},
        ClosedStreams{"TrakkelModeRBothClosed", "<&- >&-", "trakkel", {"/s", "R", "A:", "DISK"},
                      [](const TempDir& dir) { MakeMedium(dir, Disk()); },
                      [] { return ImagerSplitOf("DISK"); }},
        ClosedStreams{"MorfexBothClosed", "<&- >&-", "morfex", {"rm", "IN.RAW", "OUT.BIN"},
                      [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); },
                      [] { return Expected{{"OUT.BIN", ContainerOf(Disk())}}; }},
        ClosedStreams{"ZelbrinSplitBothClosed", "<&- >&-", "zelbrin", {"-v1000", "S", "IN", "OUT"},
                      [](const TempDir& dir) { MakeSource(dir); }, [] { return SplitOf("OUT"); }},
        ClosedStreams{"ZelbrinJoinOutputClosed", ">&-", "zelbrin", {"-n", "J", "SET", "JOINED"},
                      [](const TempDir& dir) { MakeSet(dir); },
                      [] { return Expected{{"JOINED", SetSource()}}; }}),
    [](const ::testing::TestParamInfo<ClosedStreams>& info) { return info.param.name; });

// The information text waits for Return once; at the end of the input it
// goes on at once and prints what a Return would have let it print.
TEST(InformationText, GoesOnAtTheEndOfTheInput) {
  // Three runs must print the same: one answered with a Return, one with an empty input and one
  // with none at all.
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  options.input = "\n";
  const RunResult answered = RunDeadlined("trakkel", {"/a"}, options);
  options.input.clear();
  const RunResult ended = RunDeadlined("trakkel", {"/a"}, options);
  options.no_input = true;
  const RunResult null_input = RunDeadlined("trakkel", {"/a"}, options);
  EXPECT_EQ(answered.exit_code, 0);
  // The text is looked for once, in the answered run; the loop then compares the other two with
  // that run in full.
  EXPECT_NE(answered.out.find("Trakkel is a program to read/write Apple Macintosh (c) 1.44 HD disks"),
            std::string::npos);
  for (const RunResult* result : {&ended, &null_input}) {
    EXPECT_EQ(result->out, answered.out);
    EXPECT_EQ(result->exit_code, 0);
  }
  EXPECT_EQ(Snapshot(dir.path()), Files{});
}

}  // namespace
