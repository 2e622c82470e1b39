// The fault matrix: every row runs one of the built programs against one
// fault (no medium, a write-protected or short medium, a full disk, standard
// input at its end at a prompt, a damaged split set or info file, a
// destination that is a source, awkward names) and checks the whole
// standard output, the exit status and every file in the working directory
// afterwards: the files the row names hold exactly the bytes given, every
// other file is as it was before the run (the sources above all), and no
// other file appeared. Block devices are loop devices over files in that
// directory. Every run is stopped after kTimeoutSeconds, so a
// program that loops fails its row instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
  args.insert(args.begin(), {"-k", "5", std::to_string(kTimeoutSeconds), ProgramPath(program)});
  return args;
}

bool TimedOut(const RunResult& result) {
  return result.exit_code == 124 || result.exit_code == 128 + 9;
}

RunResult RunDeadlined(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  RunResult result = RunProgram(kTimeoutTool, Deadlined(program, args), options);
  EXPECT_FALSE(TimedOut(result)) << program << " did not end within " << kTimeoutSeconds << " s";
  return result;
}

// A tool such as mformat, looked up in PATH.
RunResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
  RunOptions options;
  options.no_input = true;
  options.cwd = cwd;
  return RunProgram("/usr/bin/env", args, options);
}

bool HaveMtools() {
  TempDir dir;
  return Tool({"mformat", "--version"}, dir.path()).exit_code == 0;
}

// ---------------------------------------------------------------------------
// Contents.

const std::string& Disk() {
  static const std::string disk = PatternDisk(0);
  return disk;
}
const std::string& OtherDisk() {
  static const std::string disk = PatternDisk(7);
  return disk;
}

// Cylinders [from, to) of `disk`.
std::string Cylinders(int from, int to, const std::string& disk = Disk()) {
  return disk.substr(from * kCylinder, (to - from) * kCylinder);
}

// The container's templates, as the converter writes them around a disk.
struct Templates {
  std::string header;
  std::string tail;
};

const Templates& Container() {
  static const Templates templates = [] {
    TempDir dir;
    WriteFile(dir / "raw", std::string(kDiskSize, '\0'));
    RunOptions options;
    options.cwd = dir.path();
    options.no_input = true;
    RunDeadlined("morfex", {"rm", "raw", "bin"}, options);
    const std::string bin = ReadFile(dir / "bin");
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
  const std::string dirs = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
  return dirs + std::string(300 - dirs.size() - tail.size(), 'n') + tail;
}
std::string LongPathDirs() { return std::string(100, 'd') + "/" + std::string(100, 'e'); }
void MakeLongPathDirs(const TempDir& dir) { fs::create_directories(dir / LongPathDirs()); }

// ---------------------------------------------------------------------------
// The programs' texts.

const std::string kReadPrompt = "\nPlease insert a write protected Mac HD disk and hit Return\n\n";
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
  return ReadProgress(cylinder, cylinder + 1) + "\nWrite error on " + file + ": File too large\n";
}
std::string MediumTooLarge(const std::string& path, std::size_t size) {
  return "\nThe disk in drive A: (" + path + ") holds " + std::to_string(size) +
         " bytes, more than a 1.44 MB diskette: nothing written\n";
}
std::string MediumClash(const std::string& file) {
  return "\nImage file " + file + " is the disk in drive A:, refusing to use it\n";
}

std::string InsertDisk(int n) {
  return "\n Please insert disk " + std::to_string(n) + " and press return";
}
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

// ---------------------------------------------------------------------------
// Sources the rows start from.

// A set of three parts of 1000, 1000 and 500 bytes, as zelbrin writes it.
const std::string& SetSource() {
  static const std::string bytes = PatternBytes(2500, 3);
  return bytes;
}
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
  fs::create_hard_link(dir / target, dir / link);
}
void SymLink(const TempDir& dir, const std::string& target, const std::string& link) {
  fs::create_symlink(target, dir / link);
}

// A FAT diskette image of 2.88 MB: room for every part of a split disk.
void MakeFatDiskette(const TempDir& dir, const std::string& name) {
  const RunResult made = Tool({"mformat", "-C", "-f", "2880", "-i", dir / name, "::"}, dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
}
// mtools takes the name of a file it reads as a pattern: "[" and "]" are
// escaped so that only the file of that name matches.
std::string OnFatDiskette(const TempDir& dir, const std::string& image, const std::string& name) {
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
    WriteFile(dir / "put.tmp", bytes);
    const RunResult put = Tool({"mcopy", "-i", dir / name, dir / "put.tmp", "::/" + file}, dir.path());
    ASSERT_EQ(put.exit_code, 0) << put.err;
  }
  fs::remove(dir / "put.tmp");
}

// The root of a FAT diskette image holds exactly `files`, in directory
// order, each read back by its own name with the bytes given.
void ExpectFatDiskette(const TempDir& dir, const std::string& image, const FatFiles& files) {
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
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;  // the sources, in the working directory
  std::map<std::string, std::string> env;    // paths relative to the working directory
  std::string input;                         // standard input, then its end
  long long file_size_limit = 0;
  std::string out;  // the whole standard output
  int exit_code = 0;
  std::function<Expected()> files;  // new or changed files afterwards
  bool uses_mtools = false;         // needs mtools; mtools' own complaints go to stderr
  std::function<void(const TempDir&)> check = nullptr;  // more checks afterwards
};

// A row is shown by its name when it fails.
void PrintTo(const Fault& row, std::ostream* os) { *os << row.name; }

std::vector<Fault> TrakkelMediumFaults() {
  std::vector<Fault> rows;
  // A medium holding only cylinders 0 to k - 1 fails at cylinder k; what was
  // read stays in the image, the container keeps its header and tail.
  for (const int k : {0, 39, 79}) {
    for (const bool container : {false, true}) {
      for (const bool split : {false, true}) {
        Fault row;
        row.name = "ShortMediumAt" + std::to_string(k) + (container ? "Container" : "Raw") +
                   (split ? "Split" : "Whole");
        row.program = "trakkel";
        if (split) row.args.push_back("/s");
        if (container) row.args.push_back("/m");
        row.args.insert(row.args.end(), {"R", "A:", "DISK"});
        row.make = [k](const TempDir& dir) { MakeMedium(dir, Cylinders(0, k)); };
        row.env = {{"TRAKKEL_DRIVE_A", "a.img"}};
        row.input = "\n";
        row.out = kReadPrompt + ReadProgress(0, k) + ReadFails(k, "Sector not found error");
        row.exit_code = 1;
        row.files = [k, container, split] {
          const std::string header = container ? Header() : "";
          const std::string tail = container ? Tail() : "";
          const std::string whole = header + Cylinders(0, k) + tail;
          if (!split) return Expected{{container ? "DISK.BIN" : "DISK.RAW", whole}};
          Expected files = {{"DISK.CHK", "Number_of_disks = 3\n"}};
          // Parts of 39 cylinders; the part open at the failure gets the tail.
          std::vector<std::string> parts = {header + Cylinders(0, std::min(k, 39))};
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
  rows.push_back({"MediumIsADirectory",
                  "trakkel",
                  {"R", "A:", "DISK"},
                  [](const TempDir& dir) { fs::create_directory(dir / "drive"); },
                  {{"TRAKKEL_DRIVE_A", "drive"}},
                  "\n",
                  0,
                  kReadPrompt + ReadFails(0, "Bios error %x20"),
                  1,
                  [] { return Expected{{"DISK.RAW", ""}}; }});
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
         MakeMedium(dir, Disk());
         MakeFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
       },
       copy_env, "\n\n", 0,
       kReadPrompt + ReadProgress(0, 80) + kCopyInsert + kCopyErase + kCopyInfo + kCopyPlain +
           kCopyNext + kCopyStopped + "\nNot copied to a diskette: N4.Z01, N4.Z02\n",
       1,
       [] {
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
         fs::create_directory(dir / "OUT.Z01");
       },
       {}, "", 0, kZelbrinBanner + RetryOutputfile("OUT.Z01") + kEndOfInput, 1,
       [] {
         return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "}, {"OUT.ZLB", SetSource().substr(0, 1000)}};
       }},
      {"EndOfInputAtRetryForTheRemainderPart", "zelbrin", {"-n", "-v1000", "S", "IN", "OUT"},
       [](const TempDir& dir) {
         MakeSource(dir);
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
         fs::remove(dir / "SET.Z01");
       },
       {}, "\n\nR\n", 0,
       kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + RetryInputfile("SET.Z01") + InsertDisk(2) +
           RetryInputfile("SET.Z01") + kEndOfInput,
       1, [] { return Expected{{"JOINED", SetSource().substr(0, 1000)}}; }},
  };
}

std::vector<Fault> SplitSetFaults() {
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
         fs::remove(dir / "SET.CHK");
         SymLink(dir, "/dev/zero", "SET.CHK");
       }),
       {}, "", 0, kZelbrinBanner + kNoCount, 1, nothing},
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
  const std::string kOddName = "it's \"a\" b;c";
  const std::string kRead = kReadPrompt + ReadProgress(0, 80) + kAllDoneRead;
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
  const auto with_diskette = [](FatFiles files, std::vector<std::string> directories = {}) {
    return [files, directories](const TempDir& dir) {
      MakeMedium(dir, Disk());
      MakeFatDiskette(dir, "b.img", files, directories);
    };
  };
  const FatFiles mine = {{"MINE.TXT", "the user's file"}};
  const std::string read = kReadPrompt + ReadProgress(0, 80);
  const auto diskette_changed = [](Expected files) {
    files["b.img"] = std::nullopt;
    return files;
  };
  const std::string kOddName = "it's \"a\" b;c";
  const std::string kThorn = "\xc3\xbe";  // a thorn in UTF-8
  return {
      // No write permission bits: write-protected for root too, whom mtools
      // would let write it; every erase and copy fails, the diskette stays.
      {"CopyDriveWriteProtected", "trakkel", {"/s", "/d", "/cB", "/vc", "R", "A:", "DISK"},
       [=](const TempDir& dir) {
         with_diskette(mine)(dir);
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

std::vector<Fault> AllFaults() {
  std::vector<Fault> rows;
  for (auto group : {TrakkelMediumFaults(), FullDiskFaults(), EndOfInputFaults(), SplitSetFaults(),
                     SameFileFaults(), NameFaults(), CopyStepFaults()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultMatrix, EndsWithItsMessageAndLosesNothing) {
  const Fault& row = GetParam();
  if (row.uses_mtools && !HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  TempDir dir;
  if (row.make) row.make(dir);
  if (::testing::Test::HasFatalFailure()) return;
  const Files before = Snapshot(dir.path());

  RunOptions options;
  options.cwd = dir.path();
  options.input = row.input;
  options.file_size_limit = row.file_size_limit;
  for (const auto& [name, value] : row.env) options.env[name] = value;
  if (row.program == "trakkel") options.env["COMSPEC"] = std::nullopt;
  const RunResult result = RunDeadlined(row.program, row.args, options);

  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.exit_code, row.exit_code);
  if (!row.uses_mtools) {
    EXPECT_EQ(result.err, "");
  }
  ExpectFiles(before, Snapshot(dir.path()), row.files());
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
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt, kTimeoutSeconds)) << trakkel.out();
  swap.change(dir);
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
  std::string medium;                // bytes behind the device
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make;
  std::string out;  // "%s" stands for the device's path
  int exit_code;
  std::function<Expected()> files;
};

void PrintTo(const DeviceFault& row, std::ostream* os) { *os << row.name; }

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
// A program started with standard input or output closed: the first files
// it opens would get those descriptor numbers, and its console texts must
// never end up in one of them (a diskette image opened for writing above
// all). Only the files are compared; the texts go nowhere.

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
  std::vector<std::string> args = {"-k", "5", std::to_string(kTimeoutSeconds), "/bin/sh", "-c",
                                   "exec \"$@\" " + row.redirections, "sh", ProgramPath(row.program)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  const RunResult result = RunProgram(kTimeoutTool, args, options);
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), row.files());
}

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
  EXPECT_NE(answered.out.find("Trakkel is a program to read/write Apple Macintosh (c) 1.44 HD disks"),
            std::string::npos);
  for (const RunResult* result : {&ended, &null_input}) {
    EXPECT_EQ(result->out, answered.out);
    EXPECT_EQ(result->exit_code, 0);
  }
  EXPECT_EQ(Snapshot(dir.path()), Files{});
}

}  // namespace
