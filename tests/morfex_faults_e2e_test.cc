// The fault matrix of morfex: a full disk, a destination that is the
// source under another name, a FIFO or a standard stream, awkward names and
// refused conversions. The rows and their runner: tests/support/fault_row.h.
#include <gtest/gtest.h>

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
using testing_support::kMorfexBanner;
using testing_support::kStandardOutputFull;
using testing_support::WriteFile;

// Each row caps the size a file may reach, so a write fails partway with the EFBIG text "File too
// large" and exit status 1. The bytes written before the cap stay in the destination and are
// compared exactly. The expected contents come from functions, so listing the rows does not build
// the images.
std::vector<Fault> FullDiskFaults() {
  return {
      {.name = "FullDiskMorfexRawToContainer",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "OUT.BIN"},
       .make = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); },
       .file_size_limit = 500000,
       .out = kMorfexBanner + "\nWrite error on OUT.BIN: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // The part written before the failure is kept, not removed: the first 500000 bytes of
             // the container, cut at the same number as the limit above.
             return Expected{{"OUT.BIN", ContainerOf(Disk()).substr(0, 500000)}};
           }},
      {.name = "FullDiskMorfexTail",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "OUT.BIN"},
       .make = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); },
       .file_size_limit = 212 + kDiskSize + 1,
       .out = kMorfexBanner + "\nWrite error on OUT.BIN: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // The limit is one byte past 212 + kDiskSize, so the failure comes near the
             // container's end, after far more has been written than in the row above. A writer
             // that checked just its early writes would pass that row and fail here.
             return Expected{{"OUT.BIN", ContainerOf(Disk()).substr(0, 212 + kDiskSize + 1)}};
           }},
      {.name = "FullDiskMorfexContainerToRaw",
       .program = "morfex",
       .args = {"mr", "IN.BIN", "OUT.RAW"},
       .make = [](const TempDir& dir) { WriteFile(dir / "IN.BIN", ContainerOf(Disk())); },
       .file_size_limit = 1000000,
       .out = kMorfexBanner + "\nWrite error on OUT.RAW: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // A raw image has no container bytes around it, so the first 1000000 bytes are cut
             // from the disk itself.
             return Expected{{"OUT.RAW", Disk().substr(0, 1000000)}};
           }},
  };
}

// The same file is reached by the same name, another spelling, a hard link and a symbolic link.
// Comparing the two arguments as text would catch the first row alone.
std::vector<Fault> SameFileFaults() {
  const std::string kMorfexSame =
      kMorfexBanner + "\nCan't convert, srcfile and destfile are the same file\n";
  // Returns a setup step that writes the source and then runs an optional extra step, such as
  // making a link to it. The inner lambda copies `then`, because the parameter is gone by the time
  // the row runs.
  const auto raw_in = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      WriteFile(dir / "IN.RAW", Disk());
      // Rows that need no link pass nullptr, which becomes an empty std::function; calling that
      // would throw std::bad_function_call.
      if (then) then(dir);
    };
  };
  // An expectation names just the files that differ from what `make` left, so an empty one means
  // the source kept its bytes. The check for the same file must therefore come before the
  // destination is emptied, or the source would be lost.
  const auto nothing = [] { return Expected{}; };
  return {
      {.name = "MorfexDestinationIsTheSource",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "IN.RAW"},
       .make = raw_in(nullptr),
       .out = kMorfexSame,
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexDestinationIsTheSourceSpelledOtherwise",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "./IN.RAW"},
       .make = raw_in(nullptr),
       .out = kMorfexSame,
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexDestinationIsAHardLinkToTheSource",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "LINK"},
       .make = raw_in([](const TempDir& dir) { HardLink(dir, "IN.RAW", "LINK"); }),
       .out = kMorfexSame,
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexDestinationIsASymbolicLinkToTheSource",
       .program = "morfex",
       .args = {"mr", "IN.BIN", "LINK"},
       .make =
           [](const TempDir& dir) {
             WriteFile(dir / "IN.BIN", ContainerOf(Disk()));
             // LINK and IN.BIN are different paths, and the link is a file of its own, so the
             // match shows up only when the link is followed.
             SymLink(dir, "IN.BIN", "LINK");
           },
       .out = kMorfexSame,
       .exit_code = 1,
       .files = nothing},
  };
}

std::vector<Fault> NameFaults() {
  // Holds a single quote, double quotes, blanks and a semicolon: unquoted in a shell command, each
  // would split the name or end the command.
  const std::string kOddName = "it's \"a\" b;c";
  return {
      {.name = "MorfexNamesWithBlanksQuotesAndDashes",
       .program = "morfex",
       .args = {"rm", kOddName + ".raw", "-out.bin"},
       .make = [=](const TempDir& dir) { WriteFile(dir / (kOddName + ".raw"), Disk()); },
       .out = kMorfexBanner,
       .exit_code = 0,
       .files =
           [] {
             return Expected{{"-out.bin", ContainerOf(Disk())}};
           }},
      {.name = "MorfexSourceWithALeadingDashAsAPath",
       .program = "morfex",
       .args = {"rm", "./-x", "./-y"},
       .make = [](const TempDir& dir) { WriteFile(dir / "-x", Disk()); },
       .out = kMorfexBanner,
       .exit_code = 0,
       .files =
           [] {
             // The key is the name inside the directory, without the "./" of the argument.
             return Expected{{"-y", ContainerOf(Disk())}};
           }},
      {.name = "MorfexNames300Characters",
       .program = "morfex",
       .args = {"mr", LongPath(".bin"), LongPath(".raw")},
       .make =
           [](const TempDir& dir) {
             // The directories come first, since creating a file does not create its parents; the
             // output of this row goes into them too.
             MakeLongPathDirs(dir);
             WriteFile(dir / LongPath(".bin"), ContainerOf(Disk()));
           },
       .out = kMorfexBanner,
       .exit_code = 0,
       .files =
           [] {
             return Expected{{LongPath(".raw"), Disk()}};
           }},
  };
}

// An output that is standard input or output would mix the texts into the
// data, or eat the answers; standard output itself is checked too.
std::vector<Fault> StandardStreamFaults() {
  const auto raw_in = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); };
  const std::string kMorfexIsOutput =
      kMorfexBanner + "\nCan't convert, destfile /dev/stdout is standard output\n";
  return {
      // morfex rm disk.img /dev/stdout > x.bin
      {.name = "MorfexDestinationIsStandardOutputRedirected",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "/dev/stdout"},
       .make = raw_in,
       .out = "",
       .exit_code = 1,
       .files =
           [=] {
             // The shell creates x.bin, so the refusal text lands there and `.out` is empty. The
             // file must hold that text alone, with no container bytes. The lambda copies the
             // string because this function has returned when the row runs.
             return Expected{{"x.bin", kMorfexIsOutput}};
           },
       .redirections = "> x.bin"},
      {.name = "MorfexDestinationIsStandardOutputPipe",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "/dev/stdout"},
       .make = raw_in,
       .out = kMorfexIsOutput,
       .exit_code = 1,
       .files = [] { return Expected{}; }},
      {.name = "MorfexDestinationIsStandardInput",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "/dev/stdin"},
       .make =
           [](const TempDir& dir) {
             WriteFile(dir / "IN.RAW", Disk());
             // Standard input is this file, so opening /dev/stdin for output with truncation would
             // wipe it. The empty expectation shows that "old bytes" survives.
             WriteFile(dir / "answers", "old bytes");
           },
       .out = kMorfexBanner + "\nCan't convert, destfile /dev/stdin is standard input\n",
       .exit_code = 1,
       .files = [] { return Expected{}; },
       .redirections = "< answers"},
      {.name = "MorfexStandardOutputFull",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "OUT.BIN"},
       .make = raw_in,
       .out = "",
       .exit_code = 1,
       .files =
           [] {
             // Writes to /dev/full fail with ENOSPC, so the texts are lost but the container is
             // still written whole. The exit status of 1 and the message on standard error report
             // the lost output.
             return Expected{{"OUT.BIN", ContainerOf(Disk())}};
           },
       .redirections = "> /dev/full",
       .err = kStandardOutputFull},
  };
}

// FIFOs, sockets and devices: nothing waits for ever in open(), and each
// is refused with its name; /dev/null still takes an output away.
std::vector<Fault> NotAFileFaults() {
  const auto nothing = [] { return Expected{}; };
  return {
      {.name = "MorfexSourceIsAFifo",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "OUT.BIN"},
       .make = [](const TempDir& dir) { Fifo(dir, "IN.RAW"); },
       .out = kMorfexBanner + "\nCan't open srcfile IN.RAW: it is not a regular file\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexDestinationIsAFifo",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "OUT.BIN"},
       .make =
           [](const TempDir& dir) {
             WriteFile(dir / "IN.RAW", Disk());
             // Opening a FIFO for writing blocks until a reader comes, and none does here. The
             // source is a good image, so the refusal can come from the destination alone.
             Fifo(dir, "OUT.BIN");
           },
       .out = kMorfexBanner + "\nCan't open destfile OUT.BIN: it is not a regular file\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexIntoDevNull",
       .program = "morfex",
       .args = {"rm", "IN.RAW", "/dev/null"},
       .make = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); },
       .out = kMorfexBanner,
       .exit_code = 0,
       .files = nothing},
  };
}

// morfex tests the mode and the size before it empties the destination.
std::vector<Fault> RefusedConversionFaults() {
  // The two files hold different disks, so a destination that was overwritten by mistake would
  // show as changed.
  const auto both = [](const TempDir& dir) {
    WriteFile(dir / "games.dsk", Disk());
    WriteFile(dir / "GAMES.BIN", ContainerOf(OtherDisk()));
  };
  const auto nothing = [] { return Expected{}; };
  return {
      // morfex mr games.dsk GAMES.BIN: the arguments swapped.
      {.name = "MorfexSwappedArgumentsLeaveTheDestinationWhole",
       .program = "morfex",
       .args = {"mr", "games.dsk", "GAMES.BIN"},
       .make = both,
       .out = kMorfexBanner + "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexWrongModeLeavesTheDestinationWhole",
       .program = "morfex",
       .args = {"rm", "GAMES.BIN", "games.dsk"},
       .make = both,
       .out = kMorfexBanner + "\nCan't convert, file is not a raw file\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "MorfexUnknownModeLeavesTheDestinationWhole",
       .program = "morfex",
       .args = {"mx", "games.dsk", "GAMES.BIN"},
       .make = both,
       .out = kMorfexBanner + "\nUnknown mode!\n",
       .exit_code = 2,
       .files = nothing},
      {.name = "MorfexRefusedConversionCreatesANewDestinationEmpty",
       .program = "morfex",
       .args = {"mr", "games.dsk", "NEW.RAW"},
       .make = both,
       .out = kMorfexBanner + "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n",
       .exit_code = 1,
       .files =
           [] {
             // A destination that did not exist is left behind as an empty file, although the
             // conversion is refused; the rows above show that an existing one keeps its bytes.
             return Expected{{"NEW.RAW", ""}};
           }},
  };
}

// Joins the groups into one list for the suite below. A new group must be added here or its rows
// do not run, and row names must differ across groups too, as gtest rejects duplicate parameter
// names.
std::vector<Fault> AllFaults() {
  std::vector<Fault> rows;
  // The elements of a braced list are const, so `auto` by value copies each group before its rows
  // are copied again into the result.
  for (auto group : {FullDiskFaults(), SameFileFaults(), NameFaults(), StandardStreamFaults(),
                     NotAFileFaults(), RefusedConversionFaults()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultMatrix, EndsWithItsMessageAndLosesNothing) { RunFault(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(AllFaults()), RowName());

// Kept apart from FaultMatrix because standard output is closed in these runs: a row gives files
// to compare but no expected text.
class StandardStreamsClosed : public ::testing::TestWithParam<ClosedStreams> {};

TEST_P(StandardStreamsClosed, NoTextGoesIntoAFile) { RunClosedStreams(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, StandardStreamsClosed,
                         ::testing::Values(ClosedStreams{
                             .name = "MorfexBothClosed",
                             .redirections = "<&- >&-",
                             .program = "morfex",
                             .args = {"rm", "IN.RAW", "OUT.BIN"},
                             .make = [](const TempDir& dir) { WriteFile(dir / "IN.RAW", Disk()); },
                             .files =
                                 [] {
                                   // An exact match with the container shows that no text was
                                   // mixed into it.
                                   return Expected{{"OUT.BIN", ContainerOf(Disk())}};
                                 }}),
                         RowName());

}  // namespace
}  // namespace fault_matrix
