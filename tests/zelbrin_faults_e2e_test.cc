// The fault matrix of zelbrin: a full disk, standard input at its end at a
// prompt, a damaged split set or info file, a destination that is a source
// under another name, a FIFO, a standard stream, a stale split set, awkward
// names and signals. The rows and their runner: tests/support/fault_row.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_files.h"
#include "tests/support/fault_row.h"
#include "tests/support/fault_sources.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"

namespace fault_matrix {
namespace {

namespace fs = std::filesystem;
using testing_support::InsertDisk;
using testing_support::kEndOfInput;
using testing_support::kJoinDone;
using testing_support::kSplitDone;
using testing_support::kStandardOutputFull;
using testing_support::kZelbrinBanner;
using testing_support::RetryInputfile;
using testing_support::RetryOutput;
using testing_support::RetryOutputfile;
using testing_support::WriteFile;
using testing_support::ZelbrinNotAFile;
using testing_support::ZelbrinRemoved;
using testing_support::ZelbrinWriteError;

// In these three rows a small file_size_limit stands in for the full disk. It holds for one file
// at a time: under the limit of 700 the split still writes the 18 bytes of OUT.CHK and then 700
// bytes of OUT.ZLB, 718 in all. What was written before the failure stays on disk, and the exit
// code is 1. The maps list what a run writes, so the source that make lays out is not in them.
std::vector<Fault> FullDiskFaults() {
  return {
      {.name = "FullDiskZelbrinInfoFile",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = [](const TempDir& dir) { MakeSource(dir); },
       .file_size_limit = 5,
       .out = kZelbrinBanner + ZelbrinWriteError("OUT.CHK"),
       .exit_code = 1,
       .files =
           [] {
             // The info file is written first and its text is "NUMBEROFDISKS = 3 ", 18 characters.
             // With a limit of 5 the first five get through, and no part is begun after that.
             return Expected{{"OUT.CHK", "NUMBE"}};
           }},
      {.name = "FullDiskZelbrinPart",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = [](const TempDir& dir) { MakeSource(dir); },
       .file_size_limit = 700,
       .out = kZelbrinBanner + ZelbrinWriteError("OUT.ZLB"),
       .exit_code = 1,
       .files =
           [] {
             // The 18 bytes of the info file fit under the limit, so the first part is the one
             // that fails, at byte 700 of its 1000. The count of 3 is already on disk by then,
             // although no part is whole.
             return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "},
                             {"OUT.ZLB", SetSource().substr(0, 700)}};
           }},
      {.name = "FullDiskZelbrinJoin",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "JOINED"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .file_size_limit = 1500,
       .out = kZelbrinBanner + ZelbrinWriteError("JOINED"),
       .exit_code = 1,
       .files =
           [] {
             // The limit is met inside the second part: 1000 bytes come from SET.ZLB and 500 from
             // SET.Z01. A limit of 1000 or less would not show that the join had moved on to
             // another part.
             return Expected{{"JOINED", SetSource().substr(0, 1500)}};
           }},
  };
}

// Rows without .input meet the end of standard input at their first prompt. The two kinds of
// prompt take it differently. At a request for a disk it counts as the disk being there, so both
// plain rows run to the end with exit code 0. At a retry question it can't count as an answer,
// since the same open would fail again without end; the run stops with kEndOfInput and exit code
// 1.
std::vector<Fault> EndOfInputFaults() {
  return {
      {.name = "EndOfInputAtZelbrinSplitPrompts",
       .program = "zelbrin",
       .args = {"-v1000", "S", "IN", "OUT"},
       .make = [](const TempDir& dir) { MakeSource(dir); },
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kSplitDone,
       .exit_code = 0,
       .files = [] { return SplitOf("OUT"); }},
      {.name = "EndOfInputAtZelbrinJoinPrompts",
       .program = "zelbrin",
       .args = {"J", "SET", "JOINED"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + InsertDisk(3) + kJoinDone,
       .exit_code = 0,
       .files =
           [] {
             // With nobody to answer the three disk prompts, the join must still give the whole
             // source, the same as a run with -n.
             return Expected{{"JOINED", SetSource()}};
           }},
      {.name = "EndOfInputAtRetryForTheInfoFileToWrite",
       .program = "zelbrin",
       .args = {"-v1000", "S", "IN", "nodir/OUT"},
       .make = [](const TempDir& dir) { MakeSource(dir); },
       .out = kZelbrinBanner + InsertDisk(1) + RetryOutputfile("nodir/OUT.CHK") + kEndOfInput,
       .exit_code = 1,
       .files = [] { return Expected{}; }},
      {.name = "EndOfInputAtRetryForAFullPart",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // A directory under the name of a part can't be opened for writing, whoever runs the
             // test, which a file without write permission would not ensure for root. It is met
             // when its turn comes, so the info file and the first part are already written.
             MakeSource(dir);
             fs::create_directory(dir / "OUT.Z01");
           },
       .out = kZelbrinBanner + RetryOutputfile("OUT.Z01") + kEndOfInput,
       .exit_code = 1,
       .files =
           [] {
             // OUT.ZLB is complete at 1000 bytes because the question comes up at the opening of
             // the next part.
             return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "},
                             {"OUT.ZLB", SetSource().substr(0, 1000)}};
           }},
      {.name = "EndOfInputAtRetryForTheRemainderPart",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // The last part holds what is left after the full parts, and its question has another
             // text: RetryOutput here, RetryOutputfile for a full part. That is why the blocked
             // name is OUT.Z02 and not OUT.Z01.
             MakeSource(dir);
             fs::create_directory(dir / "OUT.Z02");
           },
       .out = kZelbrinBanner + RetryOutput("OUT.Z02") + kEndOfInput,
       .exit_code = 1,
       .files =
           [] {
             // Everything before the remainder is expected whole: the info file and two parts of
             // 1000 bytes. Only the blocked part is taken out of the full split.
             Expected files = SplitOf("OUT");
             files.erase("OUT.Z02");
             return files;
           }},
      {.name = "EndOfInputAtRetryForTheInfoFileToRead",
       .program = "zelbrin",
       .args = {"J", "SET", "JOINED"},
       .out = kZelbrinBanner + InsertDisk(1) + RetryInputfile("SET.CHK") + kEndOfInput,
       .exit_code = 1,
       .files = [] { return Expected{}; }},
      // A retry answered, then the input ends at the next question.
      {.name = "EndOfInputAfterOneRetry",
       .program = "zelbrin",
       .args = {"J", "SET", "JOINED"},
       .make =
           [](const TempDir& dir) {
             // The three lines of input are used up in order: an empty line for disk 1, an empty
             // line for disk 2, then R for the question about the missing SET.Z01. A retry asks
             // for disk 2 again before it opens the part. The input has ended by then, which
             // passes the disk prompt but stops the run at the second question.
             MakeSet(dir);
             fs::remove(dir / "SET.Z01");
           },
       .input = "\n\nR\n",
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + RetryInputfile("SET.Z01") +
              InsertDisk(2) + RetryInputfile("SET.Z01") + kEndOfInput,
       .exit_code = 1,
       .files =
           [] {
             // The first part is in JOINED once, not twice: a retry goes back to the part that
             // failed and not to the start of the join.
             return Expected{{"JOINED", SetSource().substr(0, 1000)}};
           }},
  };
}

// These rows join with -n a set that was changed after it was made. A bad info file is refused
// before JOINED exists. A missing part is noticed when the join reaches it, so the parts before it
// stay in JOINED.
std::vector<Fault> SplitSetFaults() {
  // Makes a complete set first and then applies the change, so that each row differs from a good
  // set in one respect. The change is captured by value because the returned function is kept in
  // the row and called after this function has returned; a reference would dangle.
  const auto set_with = [](std::function<void(const TempDir&)> change) {
    return [change](const TempDir& dir) {
      MakeSet(dir);
      change(dir);
    };
  };
  // -n leaves out the disk prompts, so a question in the expected text of these rows comes from a
  // failed open.
  const std::vector<std::string> join = {"-n", "J", "SET", "JOINED"};
  // For a count that was read as a number but lies outside the range. -1, -3, 32768 and
  // 99999999999 get this text; 0 and 32767 are the ends of the range and are accepted. 99999999999
  // does not fit in 32 bits, so it must be refused as it stands and not wrapped into a smaller
  // count.
  const std::string kBadCount = "\n Number of disks in SET.CHK is not 0 to 32767\n";
  // For an info file in which no count is found. The text "3" alone belongs here too: the count is
  // the third word, after a name and an equals sign, so a single word is too few even when it is a
  // number.
  const std::string kNoCount = "\n No number of disks in SET.CHK\n";
  // Replaces the whole text of SET.CHK and leaves the three parts alone, so the outcome depends on
  // the info file only. The text is copied into the inner function, which outlives this one.
  const auto info = [&](const std::string& text) {
    return set_with([text](const TempDir& dir) { WriteFile(dir / "SET.CHK", text); });
  };
  // For the rows that must stop before the destination is created: an empty JOINED would already
  // be one file too many.
  const auto nothing = [] { return Expected{}; };
  return {
      {.name = "MissingPartQuit",
       .program = "zelbrin",
       .args = join,
       .make = set_with([](const TempDir& dir) { fs::remove(dir / "SET.Z01"); }),
       .input = "q\n",
       .out = kZelbrinBanner + RetryInputfile("SET.Z01"),
       .exit_code = 1,
       .files =
           [] {
             // The answer q ends the run without a further message, unlike the end of input, but
             // what was joined so far is kept in the same way: the 1000 bytes of SET.ZLB.
             return Expected{{"JOINED", SetSource().substr(0, 1000)}};
           }},
      {.name = "MissingLastPartEndOfInput",
       .program = "zelbrin",
       .args = join,
       .make = set_with([](const TempDir& dir) { fs::remove(dir / "SET.Z02"); }),
       .out = kZelbrinBanner + RetryInputfile("SET.Z02") + kEndOfInput,
       .exit_code = 1,
       .files =
           [] {
             // Two parts of 1000 bytes were joined before SET.Z02 was found missing. The output
             // looks like a good file cut short, so the exit code of 1 matters.
             return Expected{{"JOINED", SetSource().substr(0, 2000)}};
           }},
      // Part sizes are whatever the parts hold: a short part joins short.
      {.name = "TruncatedPartJoinsAsItIs",
       .program = "zelbrin",
       .args = join,
       .make = set_with(
           [](const TempDir& dir) { WriteFile(dir / "SET.Z01", SetSource().substr(1000, 400)); }),
       .out = kZelbrinBanner + kJoinDone,
       .exit_code = 0,
       .files =
           [] {
             // SET.Z01 holds bytes 1000 to 1399 of the source, so the result is bytes 0 to 1399
             // followed by those from 2000 on. The 600 bytes between are gone, and the run still
             // reports success.
             return Expected{{"JOINED", SetSource().substr(0, 1400) + SetSource().substr(2000)}};
           }},
      {.name = "ExtraPartIsNotRead",
       .program = "zelbrin",
       .args = join,
       .make = set_with([](const TempDir& dir) { WriteFile(dir / "SET.Z03", "not of this set"); }),
       .out = kZelbrinBanner + kJoinDone,
       .exit_code = 0,
       .files =
           [] {
             // The count in the info file decides how many parts are read, not the files that are
             // found. With 3 these are SET.ZLB, SET.Z01 and SET.Z02, and SET.Z03 lies beyond them.
             return Expected{{"JOINED", SetSource()}};
           }},
      {.name = "InfoFileGarbage",
       .program = "zelbrin",
       .args = join,
       .make = info("\x01\xff garbage\n"),
       .out = kZelbrinBanner + kNoCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileEmpty",
       .program = "zelbrin",
       .args = join,
       .make = info(""),
       .out = kZelbrinBanner + kNoCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileWordsButNoNumber",
       .program = "zelbrin",
       .args = join,
       .make = info("NUMBEROFDISKS = three "),
       .out = kZelbrinBanner + kNoCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileNeverEnds",
       .program = "zelbrin",
       .args = join,
       .make = set_with([](const TempDir& dir) {
         // The real info file has to go first, since a link can't be made under a name that is
         // taken. /dev/zero gives bytes without end, so a reader that looked for the end of the
         // text would never return; the refusal must rest on the kind of file, before any reading.
         fs::remove(dir / "SET.CHK");
         SymLink(dir, "/dev/zero", "SET.CHK");
       }),
       .out = kZelbrinBanner + "\n Can't open inputfile SET.CHK: it is not a regular file\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileTooFewWords",
       .program = "zelbrin",
       .args = join,
       .make = info("3"),
       .out = kZelbrinBanner + kNoCount,
       .exit_code = 1,
       .files = nothing},
      // The imager's form of the info file, read the same way.
      {.name = "InfoFileNegativeCountInTheImagersForm",
       .program = "zelbrin",
       .args = join,
       .make = info("Number_of_disks = -1\n"),
       .out = kZelbrinBanner + kBadCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileNegativeCount",
       .program = "zelbrin",
       .args = join,
       .make = info("NUMBEROFDISKS = -3 "),
       .out = kZelbrinBanner + kBadCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileCount32768",
       .program = "zelbrin",
       .args = join,
       .make = info("NUMBEROFDISKS = 32768 "),
       .out = kZelbrinBanner + kBadCount,
       .exit_code = 1,
       .files = nothing},
      {.name = "InfoFileCount99999999999",
       .program = "zelbrin",
       .args = join,
       .make = info("Number_of_disks = 99999999999\n"),
       .out = kZelbrinBanner + kBadCount,
       .exit_code = 1,
       .files = nothing},
      // The largest count is taken; the first part it lacks is asked for.
      {.name = "InfoFileCount32767",
       .program = "zelbrin",
       .args = join,
       .make = info("NUMBEROFDISKS = 32767 "),
       .out = kZelbrinBanner + RetryInputfile("SET.Z03") + kEndOfInput,
       .exit_code = 1,
       .files =
           [] {
             // The three parts that exist are joined before SET.Z03 is asked for, so JOINED
             // already equals the source. The run still fails, because 32764 of the promised parts
             // are absent.
             return Expected{{"JOINED", SetSource()}};
           }},
      {.name = "InfoFileCount0",
       .program = "zelbrin",
       .args = join,
       .make = info("NUMBEROFDISKS = 0 "),
       .out = kZelbrinBanner + kJoinDone,
       .exit_code = 0,
       .files =
           [] {
             // A count of 0 is a set without parts: JOINED is created empty and the run succeeds,
             // although three parts lie beside the info file.
             return Expected{{"JOINED", ""}};
           }},
  };
}

// The file written must not be one that is read, under whatever name. The rows reach the same file
// by its own name, by a hard link and by a symbolic link, so comparing names would not be enough;
// the files themselves must be compared. A program that opened its output first would cut its own
// input to nothing.
std::vector<Fault> SameFileFaults() {
  // Makes the source before the links, because a hard link needs an existing file to point to.
  const auto source_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeSource(dir);
      then(dir);
    };
  };
  // The same for a set: the destination in these rows is a member, or a link to one, so the
  // members must be there first.
  const auto set_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeSet(dir);
      then(dir);
    };
  };
  // The refusal comes before the first write, even when the name in conflict is a later one. With
  // OUT.Z01 linked to the source, neither OUT.CHK nor OUT.ZLB may be left behind.
  const auto nothing = [] { return Expected{}; };
  return {
      {.name = "ZelbrinSplitMemberIsTheSource",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN.ZLB", "IN"},
       .make = [](const TempDir& dir) { MakeSource(dir, "IN.ZLB"); },
       .out = kZelbrinBanner + "\n Can't open outputfile IN.ZLB: it is the inputfile\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinSplitMemberIsAHardLinkToTheSource",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = source_with([](const TempDir& dir) { HardLink(dir, "IN", "OUT.Z01"); }),
       .out = kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is the inputfile\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinSplitInfoFileIsASymbolicLinkToTheSource",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = source_with([](const TempDir& dir) { SymLink(dir, "IN", "OUT.CHK"); }),
       .out = kZelbrinBanner + "\n Can't open outputfile OUT.CHK: it is the inputfile\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinDestinationIsAMember",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "SET.ZLB"},
       .make = set_with([](const TempDir&) {}),
       .out = kZelbrinBanner + "\n Can't open outputfile SET.ZLB: it is a member of the set\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinDestinationIsAHardLinkToAMember",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "OUT"},
       .make = set_with([](const TempDir& dir) { HardLink(dir, "SET.Z02", "OUT"); }),
       .out = kZelbrinBanner + "\n Can't open outputfile OUT: it is a member of the set\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinDestinationIsASymbolicLinkToTheInfoFile",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "OUT"},
       .make = set_with([](const TempDir& dir) { SymLink(dir, "SET.CHK", "OUT"); }),
       .out = kZelbrinBanner + "\n Can't open outputfile OUT: it is a member of the set\n",
       .exit_code = 1,
       .files = nothing},
  };
}

// Names reach the files unchanged, and the extension of an argument is replaced by those of the
// set. The join is given the odd name with .ZLB added and still finds the set made under the bare
// name. A destination of 300 characters ending in ".dat" gives members named after its first 296.
std::vector<Fault> NameFaults() {
  // Quotes, spaces and a semicolon would split or end a command if a shell saw them unquoted. The
  // functions below that use this string capture it by copy, since they run after it has gone out
  // of scope.
  const std::string kOddName = "it's \"a\" b;c";
  return {
      // The roles count from the end: "-x" in the source's place is a file.
      {.name = "ZelbrinSourceWithALeadingDash",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "-x", kOddName},
       .make = [](const TempDir& dir) { MakeSource(dir, "-x"); },
       .out = kZelbrinBanner + kSplitDone,
       .exit_code = 0,
       .files = [=] { return SplitOf(kOddName); }},
      {.name = "ZelbrinJoinOddNames",
       .program = "zelbrin",
       .args = {"-n", "J", kOddName + ".ZLB", "-joined; x"},
       .make = [=](const TempDir& dir) { MakeSet(dir, kOddName); },
       .out = kZelbrinBanner + kJoinDone,
       .exit_code = 0,
       .files =
           [] {
             // The destination begins with a dash as well, and in the last place it must be taken
             // as a name and not as an option.
             return Expected{{"-joined; x", SetSource()}};
           }},
      {.name = "ZelbrinNames300Characters",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", LongPath(".src"), LongPath(".dat")},
       .make =
           [](const TempDir& dir) {
             // The directories must come first: the long name is a path, and making the source
             // does not create what leads to it.
             MakeLongPathDirs(dir);
             MakeSource(dir, LongPath(".src"));
           },
       .out = kZelbrinBanner + kSplitDone,
       .exit_code = 0,
       .files = [] { return SplitOf(LongPath(".dat").substr(0, 296)); }},
      // A missing member's long name is shown whole.
      {.name = "ZelbrinMissingMemberWith300CharacterName",
       .program = "zelbrin",
       .args = {"-n", "J", LongPath(".CHK"), "JOINED"},
       .make = [](const TempDir& dir) { MakeLongPathDirs(dir); },
       .out = kZelbrinBanner + RetryInputfile(LongPath(".CHK")) + kEndOfInput,
       .exit_code = 1,
       .files = [] { return Expected{}; }},
  };
}

// An output that is standard input or output would mix the texts into the
// data, or eat the answers; standard output itself is checked too.
std::vector<Fault> StandardStreamFaults() {
  // The rows redirect standard output, so .out is empty and the texts are looked for in the file
  // they went to, or not at all. /dev/full refuses each write as a full disk does. The split to it
  // writes its files whole and still exits with 1, because its messages were lost; the usage row
  // keeps its exit code of 2 and does not fall back to 1.
  return {
      // zelbrin -n J SET /dev/stdout > j.out
      {.name = "ZelbrinJoinDestinationIsStandardOutput",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "/dev/stdout"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .out = "",
       .exit_code = 1,
       .files =
           [] {
             // /dev/stdout leads to j.out here. The file may hold the banner and the refusal, and
             // not one byte of the joined data.
             return Expected{
                 {"j.out", kZelbrinBanner +
                               "\n Can't open outputfile /dev/stdout: it is standard output\n"}};
           },
       .redirections = "> j.out"},
      {.name = "ZelbrinSplitMemberIsStandardOutput",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // The link gives standard output the name of the second part. It is found before the
             // split begins, so s.out is the one file expected, without OUT.CHK or OUT.ZLB.
             MakeSource(dir);
             SymLink(dir, "/dev/stdout", "OUT.Z01");
           },
       .out = "",
       .exit_code = 1,
       .files =
           [] {
             return Expected{
                 {"s.out",
                  kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is standard output\n"}};
           },
       .redirections = "> s.out"},
      {.name = "ZelbrinStandardOutputFull",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = [](const TempDir& dir) { MakeSource(dir); },
       .out = "",
       .exit_code = 1,
       .files = [] { return SplitOf("OUT"); },
       .redirections = "> /dev/full",
       .err = kStandardOutputFull},
      // A refused command line stays a refused command line.
      {.name = "ZelbrinUsageToAFullStandardOutput",
       .program = "zelbrin",
       .args = {},
       .out = "",
       .exit_code = 2,
       .files = [] { return Expected{}; },
       .redirections = "> /dev/full",
       .err = kStandardOutputFull},
  };
}

// Members of the set written are compared with each other, and a read or
// split that ends early takes away what an earlier disk left under the
// names of the parts it did not reach.
std::vector<Fault> SetMemberFaults() {
  // Leaves the later parts of an older split next to a fresh source. Their names fit the new info
  // file with its count of 3, so a join could not tell them from parts of the new split.
  const auto earlier_split = [](const TempDir& dir) {
    MakeSource(dir);
    WriteFile(dir / "OUT.Z01", "an earlier split's part 1");
    WriteFile(dir / "OUT.Z02", "an earlier split's part 2");
  };
  return {
      {.name = "ZelbrinSplitPartIsALinkToAnEarlierPart",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // OUT.ZLB does not exist yet when the link is made, so the link points to nothing and
             // a check at the start has nothing to compare. The conflict appears once the first
             // part is written; going on would overwrite part 1 with part 2.
             MakeSource(dir);
             SymLink(dir, "OUT.ZLB", "OUT.Z01");
           },
       .out = kZelbrinBanner + "\n Can't open outputfile OUT.Z01: it is the same file as OUT.ZLB\n",
       .exit_code = 1,
       .files =
           [] {
             // The info file and the first part stay. OUT.Z02 is missing too, because the split
             // stops at the refused part and does not skip it.
             Expected files = SplitOf("OUT");
             files.erase("OUT.Z01");
             files.erase("OUT.Z02");
             return files;
           }},
      // The hard link shares the info file's bytes; part 2 is refused.
      {.name = "ZelbrinSplitPartIsAHardLinkToTheInfoFile",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // The older OUT.CHK must exist, since a hard link can't be made to a missing file.
             // The split writes its info file into that same file and does not replace it, so the
             // new text shows under OUT.Z02 as well.
             MakeSource(dir);
             WriteFile(dir / "OUT.CHK", "an earlier info file");
             HardLink(dir, "OUT.CHK", "OUT.Z02");
           },
       .out = kZelbrinBanner + "\n Can't open outputfile OUT.Z02: it is the same file as OUT.CHK\n",
       .exit_code = 1,
       .files =
           [] {
             // SplitOf gives OUT.Z02 the rest of the source; here it must hold the text of the
             // info file. Had the part been written before the check, both names would show source
             // data and the count would be lost.
             Expected files = SplitOf("OUT");
             files["OUT.Z02"] = "NUMBEROFDISKS = 3 ";
             return files;
           }},
      {.name = "ZelbrinFailedSplitRemovesAnEarlierSplitsLaterParts",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make = earlier_split,
       .file_size_limit = 700,
       .out = kZelbrinBanner + ZelbrinWriteError("OUT.ZLB") + ZelbrinRemoved("OUT.Z01") +
              ZelbrinRemoved("OUT.Z02"),
       .exit_code = 1,
       .files =
           [] {
             // The part that failed is kept at 700 bytes, since it belongs to this split. The
             // older OUT.Z01 and OUT.Z02 are taken away, and each removal is reported.
             return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "},
                             {"OUT.ZLB", SetSource().substr(0, 700)}};
           },
       .gone = {"OUT.Z01", "OUT.Z02"}},
      {.name = "ZelbrinQuitRemovesAnEarlierSplitsLaterPart",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [=](const TempDir& dir) {
             // The older OUT.Z01 is swapped for a directory, which brings up the retry question;
             // the file has to go first because its name is taken. The later removal covers
             // OUT.Z02 alone: the directory is neither reported as removed nor listed in .gone.
             earlier_split(dir);
             fs::remove(dir / "OUT.Z01");
             fs::create_directory(dir / "OUT.Z01");
           },
       .input = "q\n",
       .out = kZelbrinBanner + RetryOutputfile("OUT.Z01") + ZelbrinRemoved("OUT.Z02"),
       .exit_code = 1,
       .files =
           [] {
             return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "},
                             {"OUT.ZLB", SetSource().substr(0, 1000)}};
           },
       .gone = {"OUT.Z02"}},
  };
}

// FIFOs, sockets and devices: nothing waits for ever in open(), and each
// is refused with its name; /dev/null still takes an output away.
std::vector<Fault> NotAFileFaults() {
  // Puts a FIFO in place of one member of a good set. The member is removed first, as a FIFO can't
  // be made under an existing name. The name is copied into the returned function, which runs
  // later.
  const auto set_with_fifo = [](const std::string& name) {
    return [name](const TempDir& dir) {
      MakeSet(dir);
      fs::remove(dir / name);
      Fifo(dir, name);
    };
  };
  // Stands for two outcomes: a refusal before anything is written, and the join into /dev/null,
  // which succeeds and leaves no file.
  const auto nothing = [] { return Expected{}; };
  const std::vector<std::string> join = {"-n", "J", "SET", "JOINED"};
  return {
      {.name = "ZelbrinSplitSourceIsAFifo",
       .program = "zelbrin",
       .args = {"-n", "S", "IN", "OUT"},
       .make = [](const TempDir& dir) { Fifo(dir, "IN"); },
       .out = kZelbrinBanner + ZelbrinNotAFile("inputfile", "IN"),
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinSplitPartIsAFifo",
       .program = "zelbrin",
       .args = {"-n", "-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // The FIFO is in the place of the second part, yet nothing is written: a split looks
             // at the names of its members before it starts. No reader has the FIFO open, so a
             // plain open for writing would block.
             MakeSource(dir);
             Fifo(dir, "OUT.Z01");
           },
       .out = kZelbrinBanner + ZelbrinNotAFile("outputfile", "OUT.Z01"),
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinInfoFileIsAFifo",
       .program = "zelbrin",
       .args = join,
       .make = set_with_fifo("SET.CHK"),
       .out = kZelbrinBanner + ZelbrinNotAFile("inputfile", "SET.CHK"),
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinPartIsAFifo",
       .program = "zelbrin",
       .args = join,
       .make = set_with_fifo("SET.Z01"),
       .out = kZelbrinBanner + ZelbrinNotAFile("inputfile", "SET.Z01"),
       .exit_code = 1,
       .files =
           [] {
             // A join meets its parts one after the other, so SET.ZLB is already in JOINED when
             // the FIFO is refused. The split row above stops earlier.
             return Expected{{"JOINED", SetSource().substr(0, 1000)}};
           }},
      {.name = "ZelbrinJoinDestinationIsAFifo",
       .program = "zelbrin",
       .args = join,
       .make =
           [](const TempDir& dir) {
             MakeSet(dir);
             Fifo(dir, "JOINED");
           },
       .out = kZelbrinBanner + ZelbrinNotAFile("outputfile", "JOINED"),
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinIntoDevNull",
       .program = "zelbrin",
       .args = {"-n", "J", "SET", "/dev/null"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .out = kZelbrinBanner + kJoinDone,
       .exit_code = 0,
       .files = nothing},
  };
}

// A file argument without a file name, and the reasons of a file that
// can't be opened.
std::vector<Fault> FileArgumentFaults() {
  const auto nothing = [] { return Expected{}; };
  // The .CHK file in the last row is a trap. An empty name with the extension added would be
  // ".CHK", and with its count of 0 the join would succeed with an empty OUT. The argument must
  // therefore be refused before a file name is built from it.
  return {
      {.name = "ZelbrinSplitDirectoryOnlyDestination",
       .program = "zelbrin",
       .args = {"-n", "S", "IN", "dir/"},
       .make =
           [](const TempDir& dir) {
             // The directory does exist, so the refusal can't come from a missing path; it is the
             // lack of a name after the slash.
             MakeSource(dir);
             fs::create_directory(dir / "dir");
           },
       .out = kZelbrinBanner + "\n No file name in \"dir/\"\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "ZelbrinJoinEmptySource",
       .program = "zelbrin",
       .args = {"-n", "J", "", "OUT"},
       .make = [](const TempDir& dir) { WriteFile(dir / ".CHK", "NUMBEROFDISKS = 0 "); },
       .out = kZelbrinBanner + "\n No file name in \"\"\n",
       .exit_code = 1,
       .files = nothing},
  };
}

// Puts the groups into one list for the test suite below. A new group has to be named here, or its
// rows are never run.
std::vector<Fault> AllFaults() {
  std::vector<Fault> rows;
  for (auto group :
       {FullDiskFaults(), EndOfInputFaults(), SplitSetFaults(), SameFileFaults(), NameFaults(),
        StandardStreamFaults(), SetMemberFaults(), NotAFileFaults(), FileArgumentFaults()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

// Has no set-up of its own: a row carries its own preparation in .make, and RunFault does the
// work. It exists to give the rows a suite name.
class FaultMatrix : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultMatrix, EndsWithItsMessageAndLosesNothing) { RunFault(GetParam()); }

// googletest needs a distinct name for each row from the generator passed last, made of letters,
// digits and underscores, so a new row can't reuse a name or put a space or a dash into it.
INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(AllFaults()), RowName());

// These rows need something to happen while the program waits, which a fixed input can't do. A
// step holds the prompt to wait for and, where given, a change to the directory made at that
// moment. The rows with a signal end at their last prompt, with 128 plus the signal number as the
// exit code: 129 for SIGHUP and 130 for SIGINT.
std::vector<PromptFault> PromptFaults() {
  const std::string kZelbrinSame = "\n Can't open outputfile out/SET.Z01: it is the inputfile\n";
  return {
      // The destination's directory is re-pointed at the prompt for disk 2,
      // to where the source lies under the name of part 1.
      {.name = "ZelbrinSplitDestinationRepointedAtADiskPrompt",
       .program = "zelbrin",
       .args = {"-v1000", "S", "d2/SET.Z01", "out/SET"},
       .make =
           [](const TempDir& dir) {
             // At the start "out" leads to d1, where no SET.Z01 exists, so a check made before the
             // split finds no conflict with the source in d2.
             fs::create_directory(dir / "d1");
             fs::create_directory(dir / "d2");
             MakeSource(dir, "d2/SET.Z01");
             SymLink(dir, "d1", "out");
           },
       .steps = {{InsertDisk(1)},
                 {InsertDisk(2),
                  [](const TempDir& dir) {
                    // Removing "out" deletes the link and not the directory behind it. From here
                    // on out/SET.Z01 is the source itself, so the part has to be compared again
                    // when it is opened, after the prompt.
                    fs::remove(dir / "out");
                    SymLink(dir, "d2", "out");
                  }}},
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2) + kZelbrinSame,
       .exit_code = 1,
       .files =
           [] {
             // What was written for disk 1 stays in d1, where "out" led at that time. The last
             // entry shows the link with its new target, and no part may appear in d2.
             return Expected{{"d1/SET.CHK", "NUMBEROFDISKS = 3 "},
                             {"d1/SET.ZLB", SetSource().substr(0, 1000)},
                             {"out", "-> d2"}};
           }},
      {.name = "ZelbrinJoinPartLinkedToTheDestinationAtADiskPrompt",
       .program = "zelbrin",
       .args = {"J", "SET", "JOINED"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .steps = {{InsertDisk(1)},
                 {InsertDisk(2),
                  [](const TempDir& dir) {
                    // JOINED already holds the first 1000 bytes at this prompt. With SET.Z01
                    // linked to it, the join would read from the file it is writing, and each
                    // block read would add another to read.
                    fs::remove(dir / "SET.Z01");
                    HardLink(dir, "JOINED", "SET.Z01");
                  }}},
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2) +
              "\n Can't open outputfile JOINED: it is a member of the set\n",
       .exit_code = 1,
       .files =
           [] {
             // One file under two names, so both show the same 1000 bytes. More than that would
             // mean the join had begun to copy JOINED onto itself.
             return Expected{{"JOINED", SetSource().substr(0, 1000)},
                             {"SET.Z01", SetSource().substr(0, 1000)}};
           }},
      // The earlier split's part 2 would be joined with this one's parts.
      {.name = "ZelbrinSplitHungUpAtADiskPrompt",
       .program = "zelbrin",
       .args = {"-v1000", "S", "IN", "OUT"},
       .make =
           [](const TempDir& dir) {
             // No older OUT.Z01 is made, so the removal has to pass over a missing part and still
             // reach OUT.Z02.
             MakeSource(dir);
             WriteFile(dir / "OUT.Z02", "an earlier split's part 2");
           },
       .steps = {{InsertDisk(1)}, {InsertDisk(2)}},
       .signal = SIGHUP,
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2),
       .err = "\n Interrupted: OUT.Z01 and the parts after it are not written\n" +
              ZelbrinRemoved("OUT.Z02"),
       .exit_code = 128 + SIGHUP,
       .files =
           [] {
             // The signal comes while the program waits for disk 2, so the first part is whole.
             // The clean-up is the same as after a failed write, but its report goes to standard
             // error.
             return Expected{{"OUT.CHK", "NUMBEROFDISKS = 3 "},
                             {"OUT.ZLB", SetSource().substr(0, 1000)}};
           },
       .gone = {"OUT.Z02"}},
      {.name = "ZelbrinJoinInterruptedAtADiskPrompt",
       .program = "zelbrin",
       .args = {"J", "SET", "JOINED"},
       .make = [](const TempDir& dir) { MakeSet(dir); },
       .steps = {{InsertDisk(1)}, {InsertDisk(2)}},
       .signal = SIGINT,
       .out = kZelbrinBanner + InsertDisk(1) + InsertDisk(2),
       .err = "\n Interrupted: JOINED is incomplete\n",
       .exit_code = 128 + SIGINT,
       .files =
           [] {
             // An interrupted join keeps its output, and the message says that it is incomplete;
             // the 1000 bytes alone would not show it.
             return Expected{{"JOINED", SetSource().substr(0, 1000)}};
           }},
  };
}

// A suite apart from FaultMatrix because its rows are of another type and need a runner that
// answers prompts one at a time.
class AtAPrompt : public ::testing::TestWithParam<PromptFault> {};

TEST_P(AtAPrompt, EndsWithItsMessageAndLosesNothing) { RunPromptFault(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, AtAPrompt, ::testing::ValuesIn(PromptFaults()), RowName());

// A file opened while a standard stream is closed gets the lowest free descriptor, which may be 0
// or 1. Text meant for standard output would then land in that file.
class StandardStreamsClosed : public ::testing::TestWithParam<ClosedStreams> {};

TEST_P(StandardStreamsClosed, NoTextGoesIntoAFile) { RunClosedStreams(GetParam()); }

// The first row has no -n, so its disk prompts meet a closed input as well as a closed output and
// the split must still finish. Comparing the files byte for byte is what reveals a stray banner or
// prompt in them.
INSTANTIATE_TEST_SUITE_P(
    Rows, StandardStreamsClosed,
    ::testing::Values(ClosedStreams{.name = "ZelbrinSplitBothClosed",
                                    .redirections = "<&- >&-",
                                    .program = "zelbrin",
                                    .args = {"-v1000", "S", "IN", "OUT"},
                                    .make = [](const TempDir& dir) { MakeSource(dir); },
                                    .files = [] { return SplitOf("OUT"); }},
                      ClosedStreams{.name = "ZelbrinJoinOutputClosed",
                                    .redirections = ">&-",
                                    .program = "zelbrin",
                                    .args = {"-n", "J", "SET", "JOINED"},
                                    .make = [](const TempDir& dir) { MakeSet(dir); },
                                    .files =
                                        [] {
                                          return Expected{{"JOINED", SetSource()}};
                                        }}),
    RowName());

}  // namespace
}  // namespace fault_matrix
