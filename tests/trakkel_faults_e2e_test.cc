// The fault matrix of trakkel: no medium, a write-protected, short or
// larger medium, a full disk, standard input at its end at a prompt, an
// image that is the medium under another name or another device node, a
// FIFO, a standard stream, parts left from another disk, awkward names,
// the copy step onto FAT diskettes with the real mtools, the medium changed
// at the prompt, block devices (loop devices over files in the working
// directory) and signals. The rows and their runner: tests/support/fault_row.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "tests/support/interactive_program.h"
#include "tests/support/loop_device.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace fault_matrix {
namespace {

namespace fs = std::filesystem;
using testing_support::ExpectFiles;
using testing_support::Files;
using testing_support::ImageRefused;
using testing_support::InsertDisk;
using testing_support::InteractiveProgram;
using testing_support::kAllDone;
using testing_support::kCopyErase;
using testing_support::kCopyInfo;
using testing_support::kCopyInsert;
using testing_support::kCopyNext;
using testing_support::kCopyPlain;
using testing_support::kCopyStopped;
using testing_support::kCopyVerify;
using testing_support::kReadPrompt;
using testing_support::kStandardOutputFull;
using testing_support::kWriteProtectedB;
using testing_support::MediumClash;
using testing_support::MediumTooLarge;
using testing_support::NotAMedium;
using testing_support::PatternBytes;
using testing_support::ReadFails;
using testing_support::ReadProgress;
using testing_support::RemovedFromAnotherDisk;
using testing_support::Snapshot;
using testing_support::WriteFails;
using testing_support::WriteFile;
using testing_support::WriteProgress;
using testing_support::WriteToFileFails;

// Rows about the medium itself: too short, absent, write-protected, too large or not a medium, in
// modes R and W. The function just fills in values; files are made later by each row's make
// function, inside the temp dir it is handed. In files, a row names what the run adds or changes,
// so Expected{} beside a make that creates files says that they must all stay as make left them.
std::vector<Fault> TrakkelMediumFaults() {
  std::vector<Fault> rows;
  // A medium holding only cylinders 0 to k - 1 fails at cylinder k; what was
  // read stays in the image, the container keeps its header and tail.
  for (const int k : {0, 39, 40, 50, 79}) {
    // The four layouts share one failure: raw or container, whole or split. With five values of k
    // this gives 20 rows, and the values sit at the start, on and around the part border at
    // cylinder 39, and at the last cylinder.
    for (const bool container : {false, true}) {
      for (const bool split : {false, true}) {
        // Options come before the mode letter, then drive and file name. With both flags set the
        // line is /s /m R A: DISK.
        std::vector<std::string> args;
        if (split) args.push_back("/s");
        if (container) args.push_back("/m");
        args.insert(args.end(), {"R", "A:", "DISK"});
        // The functions in the row capture k, container and split by value, because they are
        // called long after these loops have ended. The name is put together from the same three
        // values, as in ShortMediumAt39ContainerSplit, which keeps it unique within the suite.
        rows.push_back({
            .name = "ShortMediumAt" + std::to_string(k) + (container ? "Container" : "Raw") +
                    (split ? "Split" : "Whole"),
            .program = "trakkel",
            .args = args,
            .make = [k](const TempDir& dir) { MakeMedium(dir, Cylinders(0, k)); },
            .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
            .input = "\n",
            .out = kReadPrompt + ReadProgress(0, k) + ReadFails(k, "Sector not found error"),
            .exit_code = 1,
            .files =
                [k, container, split] {
                  // Header and tail are empty strings for a raw image, so the same sums below
                  // serve both layouts.
                  const std::string header = container ? Header() : "";
                  const std::string tail = container ? Tail() : "";
                  // For k = 0 there is no disk data at all: a raw image is then an empty file and
                  // a container is its header followed directly by its tail.
                  const std::string whole = header + Cylinders(0, k) + tail;
                  // An unsplit image is one file. The extension tells the layouts apart: BIN for a
                  // container, RAW for plain sectors.
                  if (!split) return Expected{{container ? "DISK.BIN" : "DISK.RAW", whole}};
                  // The info file names three parts even when the read stops early, since it is
                  // written before the first cylinder and the count comes from the size of a full
                  // disk.
                  Expected files = {{"DISK.CHK", "Number_of_disks = 3\n"}};
                  // Parts of 39 cylinders; the part open at the failure gets the tail.
                  std::vector<std::string> parts = {header + Cylinders(0, std::min(k, 39))};
                  // The test is k >= 39, not k > 39: a part is opened before its first cylinder is
                  // read, so a failure at cylinder 39 already leaves an empty second part. For k =
                  // 50 the parts hold cylinders 0 to 38 and 39 to 49.
                  if (k >= 39) parts.push_back(Cylinders(39, std::min(k, 78)));
                  // For k = 79 this adds a third part with cylinder 78 alone. None of the chosen
                  // values equals 78, so this part is not empty here.
                  if (k >= 78) parts.push_back(Cylinders(78, k));
                  parts.back() += tail;
                  const char* names[] = {"DISK.ZLB", "DISK.Z01", "DISK.Z02"};
                  // The files are named in the order of the parts, and just those the run reached
                  // are listed. For k = 0 that is DISK.ZLB alone, so a stray DISK.Z01 would count
                  // as a difference.
                  for (std::size_t i = 0; i < parts.size(); ++i) files[names[i]] = parts[i];
                  return files;
                },
        });
      }
    }
  }
  // The medium ends in the middle of a cylinder: the first side of cylinder 39 is there, the
  // second is not. The image grows by whole cylinders, so the side that could be read must not
  // show up in it.
  rows.push_back(
      {.name = "ShortMediumInHead1OfCylinder39LosesTheWholeCylinder",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make =
           [](const TempDir& dir) {
             // A cylinder is 1474560 / 80 = 18432 bytes, so the medium holds 39 * 18432 = 718848
             // bytes and one side more.
             MakeMedium(dir, Cylinders(0, 39) + Disk().substr(39 * kCylinder, kSide));
           },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 39) + ReadFails(39, "Sector not found error"),
       .exit_code = 1,
       .files =
           [] {
             // DISK.Z01 is expected to exist and be empty: cylinder 39 opens the second part, and
             // the half that was readable is dropped with the rest of it.
             return Expected{{"DISK.CHK", "Number_of_disks = 3\n"},
                             {"DISK.ZLB", Cylinders(0, 39)},
                             {"DISK.Z01", ""}};
           }});
  // The same half cylinder, now one further on and without a split, so the failure falls inside a
  // single file and not on a part border.
  rows.push_back(
      {.name = "ShortMediumInHead1OfCylinder40LosesTheWholeCylinder",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make =
           [](const TempDir& dir) {
             // Cylinders 0 to 39 are whole; of cylinder 40 just the first side follows.
             MakeMedium(dir, Cylinders(0, 40) + Disk().substr(40 * kCylinder, kSide));
           },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 40) + ReadFails(40, "Sector not found error"),
       .exit_code = 1,
       .files =
           [] {
             // The image ends at 40 * 18432 = 737280 bytes. The extra side on the medium leaves no
             // trace in it.
             return Expected{{"DISK.RAW", Cylinders(0, 40)}};
           }});
  // A read that failed is not copied onto diskettes: no copy prompt.
  rows.push_back({.name = "ShortMediumAt0ContainerSkipsTheCopyStep",
                  .program = "trakkel",
                  .args = {"/m", "/cB", "/d", "R", "A:", "DISK"},
                  .make = [](const TempDir& dir) { MakeMedium(dir, ""); },
                  .env = {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "b.img"}},
                  .input = "\n\n",
                  .out = kReadPrompt + ReadFails(0, "Sector not found error"),
                  .exit_code = 1,
                  .files =
                      [] {
                        // The container is still closed properly around no data. The row gives a
                        // second Return that a copy prompt could take and makes no b.img, so a
                        // copy step started by mistake would show up in the output.
                        return Expected{{"DISK.BIN", Header() + Tail()}};
                      }});
  // The drive's path names a file that does not exist. That alone is no reason to refuse the run:
  // the prompt asks for a disk, and the failure comes at cylinder 0 after the Return. Its text
  // differs from that of a medium which is there but ends too soon.
  rows.push_back({.name = "NoMediumModeR",
                  .program = "trakkel",
                  .args = {"R", "A:", "DISK"},
                  .env = {{"TRAKKEL_DRIVE_A", "absent.img"}},
                  .input = "\n",
                  .out = kReadPrompt + ReadFails(0, "Bios error %x80"),
                  .exit_code = 1,
                  .files = [] {
                    // The image file is created before the first read is tried, so an empty
                    // DISK.RAW remains.
                    return Expected{{"DISK.RAW", ""}};
                  }});
  // Mode W shows no read prompt, so the row gives no input and the output starts with the failure.
  // DISK.RAW must survive unchanged.
  rows.push_back({.name = "NoMediumModeW",
                  .program = "trakkel",
                  .args = {"W", "A:", "DISK"},
                  .make = [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                  .env = {{"TRAKKEL_DRIVE_A", "absent.img"}},
                  .out = WriteFails(0, "Bios error %x80"),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // Neither a virtual diskette nor a block device: refused before the
  // probe read, which would never end on a FIFO.
  rows.push_back({.name = "MediumIsADirectory",
                  .program = "trakkel",
                  .args = {"R", "A:", "DISK"},
                  .make = [](const TempDir& dir) { fs::create_directory(dir / "drive"); },
                  .env = {{"TRAKKEL_DRIVE_A", "drive"}},
                  .input = "\n",
                  .out = NotAMedium("drive"),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // The medium holds another disk than the image, so a single cylinder written in spite of the
  // protection would change a.img and break the empty expectation.
  rows.push_back({.name = "WriteProtectedMediumModeW",
                  .program = "trakkel",
                  .args = {"W", "A:", "DISK"},
                  .make =
                      [](const TempDir& dir) {
                        MakeMedium(dir, OtherDisk());
                        // The protection goes on last, after the medium has its contents.
                        WriteProtect(dir, "a.img");
                        WriteFile(dir / "DISK.RAW", Disk());
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
                  .out = WriteFails(0, "Write protect error"),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // With a container and verifying switched on, the failure must read just as it does for a raw
  // image: the write fails first, so nothing is left to verify.
  rows.push_back({.name = "WriteProtectedMediumModeWContainerVerified",
                  .program = "trakkel",
                  .args = {"/m", "/vw", "W", "A:", "DISK"},
                  .make =
                      [](const TempDir& dir) {
                        MakeMedium(dir, OtherDisk());
                        WriteProtect(dir, "a.img");
                        WriteFile(dir / "DISK.BIN", ContainerOf(Disk()));
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
                  .out = WriteFails(0, "Write protect error"),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // Reading needs no write permission. The run must neither warn nor fail, and all three parts and
  // the info file come out whole.
  rows.push_back({.name = "WriteProtectedMediumReadsInModeR",
                  .program = "trakkel",
                  .args = {"/s", "R", "A:", "DISK"},
                  .make =
                      [](const TempDir& dir) {
                        MakeMedium(dir, Disk());
                        WriteProtect(dir, "a.img");
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
                  .input = "\n",
                  .out = kReadPrompt + ReadProgress(0, 80) + kAllDone,
                  .exit_code = 0,
                  .files = [] { return ImagerSplitOf("DISK"); }});
  // Mode W writes only onto a medium of one diskette: a smaller one fails
  // the first write request, a larger one is refused with its path and
  // size; nothing is written onto either.
  for (const std::size_t size :
       {39 * kCylinder, 40 * kCylinder, 40 * kCylinder + kSide, kDiskSize - 1}) {
    // Each size is tried raw, and as a container with /vw, to show that neither the container's
    // header nor the verify pass changes the refusal.
    for (const bool container : {false, true}) {
      const std::string what = container ? "ContainerVerified" : "";
      // The names carry the size in bytes, here 718848, 737280, 746496 and 1474559, because a test
      // suite needs distinct names; the first raw row has a fixed name instead.
      rows.push_back({
          .name = size == 39 * kCylinder && !container ? "ShortMediumModeWWritesNothing"
                                                       : "ShortMediumOf" + std::to_string(size) +
                                                             "BytesModeW" + what + "WritesNothing",
          .program = "trakkel",
          .args = container ? std::vector<std::string>{"/m", "/vw", "W", "A:", "DISK"}
                            : std::vector<std::string>{"W", "A:", "DISK"},
          .make =
              [size, container](const TempDir& dir) {
                // A prefix of the other disk is on the medium. Cylinder 0 would fit in all four
                // sizes, yet the failure is expected at cylinder 0 and the bytes must stay, down
                // to the case that is just one byte short.
                MakeMedium(dir, OtherDisk().substr(0, size));
                if (container) {
                  WriteFile(dir / "DISK.BIN", ContainerOf(Disk()));
                } else {
                  WriteFile(dir / "DISK.RAW", Disk());
                }
              },
          .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
          .out = WriteFails(0, "Sector not found error"),
          .exit_code = 1,
          .files = [] { return Expected{}; },
      });
    }
  }
  // A file of 3000000 bytes is about twice a diskette and so may be something the user did not
  // mean to overwrite. The progress text of the first cylinder is already out when the refusal
  // comes, but no byte has been written.
  rows.push_back({.name = "LargerFileModeWIsRefused",
                  .program = "trakkel",
                  .args = {"W", "A:", "mydisk"},
                  .make =
                      [](const TempDir& dir) {
                        WriteFile(dir / "precious.dat", PatternBytes(3000000, 11));
                        WriteFile(dir / "mydisk.RAW", Disk());
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "precious.dat"}},
                  .out = WriteProgress(0, 1) + MediumTooLarge("precious.dat", 3000000),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // The tightest case of too large: 1474561 bytes, one more than a diskette. Neither /f nor /vw
  // gets round the refusal.
  rows.push_back({.name = "LargerFileModeWContainerVerifiedIsRefused",
                  .program = "trakkel",
                  .args = {"/m", "/vw", "/f", "W", "A:", "mydisk"},
                  .make =
                      [](const TempDir& dir) {
                        WriteFile(dir / "precious.dat", Disk() + "x");
                        WriteFile(dir / "mydisk.BIN", ContainerOf(OtherDisk()));
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "precious.dat"}},
                  .out = WriteProgress(0, 1) + MediumTooLarge("precious.dat", kDiskSize + 1),
                  .exit_code = 1,
                  .files = [] { return Expected{}; }});
  // Reading is more lenient than writing: from a larger file the first 1474560 bytes are taken as
  // the diskette and the run succeeds.
  rows.push_back(
      {.name = "LargerFileModeRReadsItsFirstDiskette",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = [](const TempDir& dir) { WriteFile(dir / "precious.dat", Disk() + OtherDisk()); },
       .env = {{"TRAKKEL_DRIVE_A", "precious.dat"}},
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 80) + kAllDone,
       .exit_code = 0,
       .files =
           [] {
             // The second half of the medium is the other disk, so reading too far or from the
             // wrong place would show in the image.
             return Expected{{"DISK.RAW", Disk()}};
           }});
  // A real 720K FAT image instead of a cut-off pattern: 737280 bytes, half of what mode W needs,
  // so the size alone must save its contents.
  rows.push_back({.name = "FatDiskette720KModeWWritesNothing",
                  .program = "trakkel",
                  .args = {"W", "A:", "DISK"},
                  .make =
                      [](const TempDir& dir) {
                        const RunResult made = Tool(
                            {"mformat", "-C", "-f", "720", "-i", dir / "a.img", "::"}, dir.path());
                        // ASSERT_EQ returns from this lambda, so when mformat fails the image file
                        // is not written either. This works because the lambda returns nothing.
                        ASSERT_EQ(made.exit_code, 0) << made.err;
                        WriteFile(dir / "DISK.RAW", Disk());
                      },
                  .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
                  .out = WriteFails(0, "Sector not found error"),
                  .exit_code = 1,
                  .files = [] { return Expected{}; },
                  .uses_mtools = true});
  // Here the image is at fault, not the medium. Its size is checked before the drive is written,
  // so a missing last byte cannot leave a diskette that is new at the front and old at the end.
  rows.push_back(
      {.name = "ImageTooShortModeWWritesNothing",
       .program = "trakkel",
       .args = {"W", "A:", "DISK"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, OtherDisk());
             WriteFile(dir / "DISK.RAW", Disk().substr(0, kDiskSize - 1));
           },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .out = "\nImage file DISK.RAW is too short: it holds 1474559 bytes, a disk needs 1474560\n",
       .exit_code = 1,
       .files = [] { return Expected{}; }});
  return rows;
}

// A full disk is played by a limit on the size of the files the run may write. The system reports
// that as "File too large", which is why the messages carry this text. The bytes up to the limit
// are written, so each expected file is the beginning of the whole one, cut at the limit.
std::vector<Fault> FullDiskFaults() {
  // The rows share this setup. They differ in the options and in the limit, which decides the
  // place where the writing breaks off.
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  return {
      {.name = "FullDiskTrakkelRaw",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .file_size_limit = 100352,
       .out = kReadPrompt + ReadProgress(0, 5) + WriteToFileFails(5, "DISK.RAW"),
       .exit_code = 1,
       .files =
           [] {
             // 100352 bytes are 5 cylinders of 18432, or 92160 bytes, and 8192 bytes of the next.
             // Hence five cylinders are reported as done and the failure is told for cylinder 5,
             // while its first bytes stay in the file.
             return Expected{{"DISK.RAW", Disk().substr(0, 100352)}};
           }},
      {.name = "FullDiskTrakkelInfoFile",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .file_size_limit = 10,
       .out = kReadPrompt + "\nWrite error on DISK.CHK: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // The info file is 20 bytes long and the limit is 10. It comes first in a split read,
             // so no cylinder is read and no part is created.
             return Expected{{"DISK.CHK", "Number_of_"}};
           }},
      {.name = "FullDiskTrakkelPart",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .file_size_limit = 500000,
       .out = kReadPrompt + ReadProgress(0, 27) + WriteToFileFails(27, "DISK.ZLB"),
       .exit_code = 1,
       .files =
           [] {
             // The limit counts for each file by itself: the 20 bytes of the info file pass. In
             // the first part 27 cylinders take 497664 bytes, and the remaining 2336 bytes fall
             // into cylinder 27.
             return Expected{{"DISK.CHK", "Number_of_disks = 3\n"},
                             {"DISK.ZLB", Disk().substr(0, 500000)}};
           }},
      {.name = "FullDiskTrakkelContainerHeader",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .file_size_limit = 100,
       .out = kReadPrompt + "\nWrite error on DISK.BIN: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // The header is written before the first cylinder, so the message follows the prompt
             // with no progress in between and names no cylinder.
             return Expected{{"DISK.BIN", Header().substr(0, 100)}};
           }},
      {.name = "FullDiskTrakkelContainerTail",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .file_size_limit = 212 + kDiskSize + 100,
       .out = kReadPrompt + ReadProgress(0, 80) + "\nWrite error on DISK.BIN: File too large\n",
       .exit_code = 1,
       .files =
           [] {
             // The limit lies beyond the disk data, so all 80 cylinders are reported and the cut
             // comes in what follows them. A run that checked just the writing of cylinders would
             // call this container complete.
             return Expected{{"DISK.BIN", ContainerOf(Disk()).substr(0, 212 + kDiskSize + 100)}};
           }},
  };
}

// The prompts treat the end of the input in two ways. The read prompt goes on as if Return had
// been pressed, since the disk may well be in the drive; the copy prompts stop, name the files not
// copied and end with status 1. The number of Returns in a row's input decides which prompt meets
// the end.
std::vector<Fault> EndOfInputFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  // The copy step with no COMSPEC and no mtools configuration of the user's.
  const std::map<std::string, std::string> copy_env = {{"TRAKKEL_DRIVE_A", "a.img"},
                                                       {"TRAKKEL_DRIVE_B", "b.img"},
                                                       {"HOME", "."},
                                                       {"MTOOLSRC", "no-mtoolsrc"}};
  return {
      {.name = "EndOfInputAtTheReadPrompt",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = env,
       .out = kReadPrompt + ReadProgress(0, 80) + kAllDone,
       .exit_code = 0,
       .files = [] { return ImagerSplitOf("DISK"); }},
      // A copy prompt that meets the end of the input ends the copying:
      // nobody is there to change the diskette, and each erase would take
      // the part copied before it. The diskette in the drive keeps its file.
      {.name = "EndOfInputAtTheFirstCopyPromptCopiesNothing",
       .program = "trakkel",
       .args = {"/s", "/d", "/cB", "R", "A:", "N4"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // /d would erase this file, so its survival shows that the erase did not run either.
             MakeFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
           },
       .env = copy_env,
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 80) + kCopyInsert + kCopyStopped +
              "\nNot copied to a diskette: N4.CHK, N4.ZLB, N4.Z01, N4.Z02\n",
       .exit_code = 1,
       .files = [] { return ImagerSplitOf("N4"); },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // The files on the diskette are compared as mtools sees them, in addition to the
             // comparison of the image files in the directory.
             ExpectFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
           }},
      {.name = "EndOfInputAtTheNextDiskPromptKeepsTheFirstDiskette",
       .program = "trakkel",
       .args = {"/s", "/d", "/cB", "R", "A:", "N4"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // The user's file is on the first diskette, which this time is really used: one
             // Return goes to the read prompt, the second to the insert prompt.
             MakeFatDiskette(dir, "b.img", {{"MINE.TXT", "the user's file"}});
           },
       .env = copy_env,
       .input = "\n\n",
       .out = kReadPrompt + ReadProgress(0, 80) + kCopyInsert + kCopyErase + kCopyInfo +
              kCopyPlain + kCopyNext + kCopyStopped +
              "\nNot copied to a diskette: N4.Z01, N4.Z02\n",
       .exit_code = 1,
       .files =
           [] {
             Expected files = ImagerSplitOf("N4");
             // An empty optional says that b.img changes without giving its bytes, which depend on
             // how mtools lays out the FAT. What is on the diskette is looked at in check.
             files["b.img"] = std::nullopt;
             return files;
           },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // The erase took MINE.TXT, then the info file and the first part arrived. Had the run
             // gone on, the next erase would have removed both while the closing line still
             // counted them as copied.
             ExpectFatDiskette(dir, "b.img",
                               {{"N4.CHK", "Number_of_disks = 3\n"}, {"N4.ZLB", Cylinders(0, 39)}});
           }},
      // The read diskette is still in the copy drive A: when the eject prompt
      // meets the end of the input: nothing is tried on it.
      {.name = "EndOfInputAtTheEjectPromptLeavesTheMacDisk",
       .program = "trakkel",
       .args = {"/s", "/d", "/cA", "R", "A:", "DISK"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = copy_env,
       .out = kReadPrompt + ReadProgress(0, 80) +
              "Please eject disk and insert destination disk in drive A:\nHit Return when ready\n" +
              kCopyStopped + "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n",
       .exit_code = 1,
       .files = [] { return ImagerSplitOf("DISK"); }},
  };
}

// The image to write, or the one to read in mode W, is the very file that serves as the medium.
// Opening it for writing would cut off the disk before it was read. The expected output is the
// refusal alone, without the read prompt, so the check comes before anything is asked or opened
// for writing.
std::vector<Fault> SameFileFaults() {
  // Wraps a row's own step so that the medium is always made first: a hard link needs an existing
  // file to point to. The step is captured by value because the function returned here outlives
  // this call.
  const auto medium_with = [](std::function<void(const TempDir&)> then) {
    return [then](const TempDir& dir) {
      MakeMedium(dir, Disk());
      then(dir);
    };
  };
  // Nothing may change in these rows: the medium keeps its bytes, the links stay links, and no
  // other member of the set appears, not even the info file of a split read.
  const auto nothing = [] { return Expected{}; };
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  // The first row gives the same path twice; the others reach one file by two names, so comparing
  // paths would not be enough. In the split row just the second part clashes, which shows that the
  // names of all parts are looked at before the start and not one by one.
  return {
      {.name = "TrakkelImageIsTheMedium",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk(), "DISK.RAW"); },
       .env = {{"TRAKKEL_DRIVE_A", "DISK.RAW"}},
       .input = "\n",
       .out = MediumClash("DISK.RAW"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelImageIsAHardLinkToTheMedium",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "DISK"},
       .make = medium_with([](const TempDir& dir) { HardLink(dir, "a.img", "DISK.BIN"); }),
       .env = env,
       .input = "\n",
       .out = MediumClash("DISK.BIN"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelImageIsASymbolicLinkToTheMedium",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = medium_with([](const TempDir& dir) { SymLink(dir, "a.img", "DISK.RAW"); }),
       .env = env,
       .input = "\n",
       .out = MediumClash("DISK.RAW"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelPartIsAHardLinkToTheMedium",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = medium_with([](const TempDir& dir) { HardLink(dir, "a.img", "DISK.Z01"); }),
       .env = env,
       .input = "\n",
       .out = MediumClash("DISK.Z01"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelModeWImageIsTheMedium",
       .program = "trakkel",
       .args = {"W", "A:", "DISK"},
       .make = medium_with([](const TempDir& dir) { SymLink(dir, "a.img", "DISK.RAW"); }),
       .env = env,
       .out = MediumClash("DISK.RAW"),
       .exit_code = 1,
       .files = nothing},
  };
}

// Names that are awkward for a shell, for option parsing or for fixed buffers. They also pin down
// how the output name comes about: an extension in the argument is replaced, as "my disk.img"
// becomes "my disk.RAW", and a name without one gets it appended.
std::vector<Fault> NameFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  // Blanks, both kinds of quotes and a semicolon in one name. The row that uses it keeps a copy,
  // because its files function runs after this function has returned.
  const std::string kOddName = "it's \"a\" b;c";
  // What a successful read of the whole disk prints. The name does not occur in it, so the rows
  // can share it.
  const std::string kRead = kReadPrompt + ReadProgress(0, 80) + kAllDone;
  return {
      {.name = "TrakkelNameWithBlanks",
       .program = "trakkel",
       .args = {"R", "A:", "my disk.img"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files =
           [] {
             // The blank stays in the name, and .img gives way to .RAW instead of being kept in
             // front of it.
             return Expected{{"my disk.RAW", Disk()}};
           }},
      {.name = "TrakkelNameWithQuotesAndSemicolon",
       .program = "trakkel",
       .args = {"/s", "R", "A:", kOddName + ".dat"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files = [=] { return ImagerSplitOf(kOddName); }},
      {.name = "TrakkelNameWithALeadingDash",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "-x"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files =
           [] {
             // After the mode and the drive an argument that begins with a dash is the file name,
             // not an option.
             return Expected{{"-x.BIN", ContainerOf(Disk())}};
           }},
      {.name = "TrakkelName300Characters",
       .program = "trakkel",
       .args = {"R", "A:", LongPath(".img")},
       .make =
           [](const TempDir& dir) {
             // The name runs through directories, which must exist before trakkel opens the image.
             MakeLongPathDirs(dir);
             MakeMedium(dir, Disk());
           },
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files =
           [] {
             // The first 296 characters are kept and the 4 of ".img" are replaced by the 4 of
             // ".RAW", so the result again has 300 characters and nothing is cut off.
             Expected files = {{LongPath(".img").substr(0, 296) + ".RAW", Disk()}};
             return files;
           }},
      {.name = "TrakkelName300CharactersContainer",
       .program = "trakkel",
       .args = {"/m", "R", "A:", LongPath(".IMG")},
       .make =
           [](const TempDir& dir) {
             MakeLongPathDirs(dir);
             MakeMedium(dir, Disk());
           },
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files =
           [] {
             // An extension in capitals is replaced in the same way, here by that of a container.
             return Expected{{LongPath(".IMG").substr(0, 296) + ".BIN", ContainerOf(Disk())}};
           }},
      {.name = "TrakkelName300CharactersSplit",
       .program = "trakkel",
       .args = {"/s", "R", "A:", LongPath("")},
       .make =
           [](const TempDir& dir) {
             // This path comes without an extension, so the names of the info file and the parts
             // are longer than the argument itself.
             MakeLongPathDirs(dir);
             MakeMedium(dir, Disk());
           },
       .env = env,
       .input = "\n",
       .out = kRead,
       .exit_code = 0,
       .files = [] { return ImagerSplitOf(LongPath("")); }},
      {.name = "TrakkelName300CharactersModeW",
       .program = "trakkel",
       .args = {"/m", "W", "A:", LongPath(".IMG")},
       .make =
           [](const TempDir& dir) {
             MakeLongPathDirs(dir);
             MakeMedium(dir, OtherDisk());
             // Mode W must derive the same name from the argument as mode R does, or it would not
             // find the container that a read with this argument wrote.
             WriteFile(dir / (LongPath(".IMG").substr(0, 296) + ".BIN"), ContainerOf(Disk()));
           },
       .env = env,
       .out = WriteProgress(0, 80),
       .exit_code = 0,
       .files =
           [] {
             // The medium started as the other disk and now holds the data from inside the
             // container, without header and tail. No other file may change.
             return Expected{{"a.img", Disk()}};
           }},
  };
}

// The copy step onto FAT diskette images with the real mtools: a
// write-protected diskette, names that look like options, names a FAT
// diskette can't hold, and what stands in a part's way.
std::vector<Fault> CopyStepFaults() {
  // No COMSPEC is set, so the copy step works through mtools. HOME and MTOOLSRC point away from
  // the user's own settings, which could otherwise bind the drive letters differently.
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"},
                                                  {"TRAKKEL_DRIVE_B", "b.img"},
                                                  {"HOME", "."},
                                                  {"MTOOLSRC", "no-mtoolsrc"}};
  // Gives a make function for a Mac disk in A: and a FAT diskette with these files and directories
  // in B:. Both lists are captured by value, since the lambda is called after this function has
  // ended.
  const auto with_diskette = [](FatFiles files, std::vector<std::string> directories = {}) {
    return [files, directories](const TempDir& dir) {
      MakeMedium(dir, Disk());
      MakeFatDiskette(dir, "b.img", files, directories);
    };
  };
  const FatFiles mine = {{"MINE.TXT", "the user's file"}};
  const std::string read = kReadPrompt + ReadProgress(0, 80);
  // Takes its argument by value, so it can add b.img to the list and hand it back. The entry has
  // no bytes: the change is expected, and its contents are checked through mtools.
  const auto diskette_changed = [](Expected files) {
    files["b.img"] = std::nullopt;
    return files;
  };
  const std::string kOddName = "it's \"a\" b;c";
  // Two bytes, both above the ASCII range, so the name is a valid one in the working directory but
  // not printable ASCII as a FAT diskette name needs here.
  const std::string kThorn = "\xc3\xbe";
  return {
      // No write permission bits: write-protected for root too, whom mtools
      // would let write it; every erase and copy fails, the diskette stays.
      {.name = "CopyDriveWriteProtected",
       .program = "trakkel",
       .args = {"/s", "/d", "/cB", "/vc", "R", "A:", "DISK"},
       .make =
           [=](const TempDir& dir) {
             with_diskette(mine)(dir);
             // The protection must come after the diskette is made, because mtools has to write
             // the files onto it first.
             WriteProtect(dir, "b.img");
           },
       .env = env,
       .input = "\n\n\n\n",
       .out = read + kCopyInsert + kCopyErase + kWriteProtectedB + kCopyInfo + kWriteProtectedB +
              kCopyVerify + kWriteProtectedB + kCopyNext + kCopyErase + kWriteProtectedB +
              kCopyVerify + kWriteProtectedB + kCopyNext + kCopyErase + kWriteProtectedB +
              kCopyVerify + kWriteProtectedB +
              "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n",
       .exit_code = 1,
       .files = [] { return ImagerSplitOf("DISK"); },
       .uses_mtools = true,
       .check = [=](const TempDir& dir) { ExpectFatDiskette(dir, "b.img", mine); }},
      // Names beginning with "-" are no options to mcopy: "-vx" is no
      // verbose flag, "-Do" does not turn the copy around.
      {.name = "CopyNameWithALeadingDash",
       .program = "trakkel",
       .args = {"/cB", "/vc", "R", "A:", "-vx"},
       .make = with_diskette(mine),
       .env = env,
       .input = "\n\n",
       .out = read + kCopyInsert + kCopyVerify + kAllDone,
       .exit_code = 0,
       .files =
           [=] {
             // The dash stays in the image's name as well, and the diskette is the one other file
             // that changes.
             return diskette_changed({{"-vx.RAW", Disk()}});
           },
       .uses_mtools = true,
       .check =
           [=](const TempDir& dir) {
             // Without /d the user's file stays next to the copy; mine[0] is that single file.
             ExpectFatDiskette(dir, "b.img", {mine[0], {"-vx.RAW", Disk()}});
           }},
      {.name = "CopyNameDashDoOverAnOldCopy",
       .program = "trakkel",
       .args = {"/cB", "R", "A:", "-Do"},
       .make = with_diskette({{"-Do.RAW", "the diskette's old file"}}),
       .env = env,
       .input = "\n\n",
       .out = read + kCopyInsert + kCopyPlain + kAllDone,
       .exit_code = 0,
       .files =
           [=] {
             // The diskette already holds a file of this name. The copy must replace it without
             // asking, as a question would find no answer in the two Returns given.
             return diskette_changed({{"-Do.RAW", Disk()}});
           },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // One file under the name, with the new bytes: the old copy is gone and no second
             // name was made up for the new one.
             ExpectFatDiskette(dir, "b.img", {{"-Do.RAW", Disk()}});
           }},
      // A directory "a:" here is no mtools drive a:.
      {.name = "CopyNameInADirectoryLikeADrive",
       .program = "trakkel",
       .args = {"/cB", "R", "A:", "a:/DISK"},
       .make =
           [=](const TempDir& dir) {
             with_diskette({})(dir);
             // The image goes into a real directory called "a:", so the path given to mcopy must
             // not be read as a drive letter.
             fs::create_directory(dir / "a:");
           },
       .env = env,
       .input = "\n\n",
       .out = read + kCopyInsert + kCopyPlain + kAllDone,
       .exit_code = 0,
       .files =
           [=] {
             // The directory is part of the image's path here, in contrast to the diskette, where
             // just the last part of the name is used.
             return diskette_changed({{"a:/DISK.RAW", Disk()}});
           },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // The copy lands in the diskette's root as DISK.RAW, without the "a:" in front.
             ExpectFatDiskette(dir, "b.img", {{"DISK.RAW", Disk()}});
           }},
      // Names longer than 8.3 become long names, found again by the name.
      {.name = "CopyNameLongerThan8Dot3",
       .program = "trakkel",
       .args = {"/s", "/cB", "/vc", "R", "A:", "my old disk"},
       .make = with_diskette({}),
       .env = env,
       .input = "\n\n\n\n",
       .out = read + kCopyInsert + kCopyInfo + kCopyVerify + kCopyNext + kCopyVerify + kCopyNext +
              kCopyVerify + kAllDone,
       .exit_code = 0,
       .files = [=] { return diskette_changed(ImagerSplitOf("my old disk")); },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // Nobody changes the diskette in this row: the Returns alone carry the run on.
             // Without /d no part is erased again, so all four files gather on one diskette, and
             // together they show that cylinders 0 to 38, 39 to 77 and 78 to 79 were copied.
             ExpectFatDiskette(dir, "b.img",
                               {{"my old disk.CHK", "Number_of_disks = 3\n"},
                                {"my old disk.ZLB", Cylinders(0, 39)},
                                {"my old disk.Z01", Cylinders(39, 78)},
                                {"my old disk.Z02", Cylinders(78, 80)}});
           }},
      // "[" and "]" are mtools' pattern characters: such names are erased,
      // copied and verified as they are.
      {.name = "CopyNameWithBrackets",
       .program = "trakkel",
       .args = {"/d", "/cB", "/vc", "R", "A:", "disk[1]"},
       .make = with_diskette({{"old[1].txt", "old"}, {"old1.txt", "older"}}),
       .env = env,
       .input = "\n\n",
       .out = read + kCopyInsert + kCopyErase + kCopyVerify + kAllDone,
       .exit_code = 0,
       .files =
           [=] {
             // The brackets are kept in the image's name too.
             return diskette_changed({{"disk[1].RAW", Disk()}});
           },
       .uses_mtools = true,
       .check =
           [](const TempDir& dir) {
             // Both old files must be gone. Read as a pattern, "old[1].txt" means old1.txt and
             // does not match itself, so an erase that passed names on as patterns would leave the
             // bracketed file behind.
             ExpectFatDiskette(dir, "b.img", {{"disk[1].RAW", Disk()}});
           }},
      // mcopy would put the image into the directory and call it done.
      {.name = "CopyDirectoryOfThePartsNameInTheWay",
       .program = "trakkel",
       .args = {"/cB", "/vc", "R", "A:", "DISK"},
       .make = with_diskette(mine, {"DISK.RAW"}),
       .env = env,
       .input = "\n\n",
       .out = read + kCopyInsert + kCopyVerify +
              "\nCan't copy DISK.RAW to B:, a directory of that name is in the way\n" +
              "\nNot copied to a diskette: DISK.RAW\n",
       .exit_code = 1,
       .files =
           [] {
             // The image itself is whole and stays. b.img is not listed, so the diskette must be
             // unchanged, with the directory still empty.
             return Expected{{"DISK.RAW", Disk()}};
           },
       .uses_mtools = true},
      // Names a FAT diskette can't hold as written are refused before the
      // read: nothing is read, written or copied.
      {.name = "CopyNameNotAscii",
       .program = "trakkel",
       .args = {"/s", "/cB", "/vc", "R", "A:", kThorn},
       .make = with_diskette(mine),
       .env = env,
       .input = "\n\n\n\n",
       .out =
           "\nImage file " + kThorn +
           ".CHK can't keep its name on a FAT diskette (a character that is not printable ASCII), "
           "refusing to use it\n",
       .exit_code = 1,
       .files = [] { return Expected{}; },
       .uses_mtools = true},
      {.name = "CopyNameWithQuotes",
       .program = "trakkel",
       .args = {"/cB", "R", "A:", kOddName},
       .make = with_diskette(mine),
       .env = env,
       .input = "\n\n",
       .out =
           "\nImage file " + kOddName +
           ".RAW can't keep its name on a FAT diskette (one of \"*:<>?\\|), refusing to use it\n",
       .exit_code = 1,
       .files = [] { return Expected{}; },
       .uses_mtools = true},
  };
}

// An output is compared with the drives' media by what they are: another
// node of the same block device, a loop device and the file behind it.
std::vector<Fault> MediumIdentityFaults() {
  const auto nothing = [] { return Expected{}; };
  // The image file itself lies behind the loop device. The two have different inodes and types, so
  // the clash can be found just by asking the device which file it stands on.
  const auto back_raw = [](const TempDir& dir) { MakeMedium(dir, Disk(), "back.RAW"); };
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  // The number of the loop device is not known when the rows are built. The drive is therefore set
  // to a fixed name, "drive", which the row makes a link to the device.
  const std::map<std::string, std::string> loop_in_a = {{"TRAKKEL_DRIVE_A", "drive"}};
  return {
      // L=$(losetup -f --show back.RAW); TRAKKEL_DRIVE_A=$L trakkel R A: back
      {.name = "TrakkelImageIsTheFileBehindTheLoopDeviceRead",
       .program = "trakkel",
       .args = {"R", "A:", "back"},
       .make = back_raw,
       .env = loop_in_a,
       .input = "\n",
       .out = MediumClash("back.RAW"),
       .exit_code = 1,
       .files = nothing,
       .loop_over = "back.RAW",
       .loop_link = "drive"},
      {.name = "TrakkelModeWImageIsTheFileBehindTheLoopDeviceWritten",
       .program = "trakkel",
       .args = {"W", "A:", "back"},
       .make = back_raw,
       .env = loop_in_a,
       .out = MediumClash("back.RAW"),
       .exit_code = 1,
       .files = nothing,
       .loop_over = "back.RAW",
       .loop_link = "drive"},
      // mknod ALIAS.BIN b 7 N: a second node of the loop device in drive A:.
      {.name = "TrakkelImageIsAnotherNodeOfTheDeviceRead",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "ALIAS"},
       .make = disk_in_a,
       .env = loop_in_a,
       .input = "\n",
       .out = MediumClash("ALIAS.BIN"),
       .exit_code = 1,
       .files = nothing,
       .loop_over = "a.img",
       .loop_link = "drive",
       .loop_alias = "ALIAS.BIN"},
      {.name = "TrakkelImageIsALoopDeviceOverTheDiskImage",
       .program = "trakkel",
       .args = {"/m", "R", "A:", "LOOP"},
       .make = disk_in_a,
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .input = "\n",
       .out = MediumClash("LOOP.BIN"),
       .exit_code = 1,
       .files = nothing,
       .loop_over = "a.img",
       .loop_link = "LOOP.BIN"},
      // TRAKKEL_DRIVE_B=$PWD/FAT.RAW trakkel /cB R A: FAT: the image would be
      // written over the FAT diskette it is to be copied onto.
      {.name = "TrakkelImageIsTheCopyDrivesDiskette",
       .program = "trakkel",
       .args = {"/cB", "R", "A:", "FAT"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // A short text will do as the diskette: the clash must be found before the read and
             // the copy step, so mtools does not get to look at it.
             WriteFile(dir / "FAT.RAW", "a FAT diskette");
           },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "FAT.RAW"}},
       .input = "\n",
       .out = MediumClash("FAT.RAW", 'B'),
       .exit_code = 1,
       .files = nothing},
      // Both drives' media are kept, /c or not.
      {.name = "TrakkelPartIsTheOtherDrivesDiskette",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             MakeMedium(dir, OtherDisk(), "b.img");
             // The second part is another name for the diskette in B:, although this run reads A:
             // and has no copy step. Writing the part would overwrite that diskette, so the
             // refusal names drive B: and not A:.
             HardLink(dir, "b.img", "DISK.Z01");
           },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "b.img"}},
       .input = "\n",
       .out = MediumClash("DISK.Z01", 'B'),
       .exit_code = 1,
       .files = nothing},
  };
}

// An output that is standard input or output would mix the texts into the
// data, or eat the answers; standard output itself is checked too.
std::vector<Fault> StandardStreamFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  return {
      // trakkel R A: D > D.RAW
      {.name = "TrakkelImageIsStandardOutput",
       .program = "trakkel",
       .args = {"R", "A:", "D"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = env,
       .input = "\n",
       .out = "",
       .exit_code = 1,
       .files =
           [] {
             // Standard output is D.RAW itself, so the refusal ends up in that file and the
             // captured output stays empty. The file holds the message and no disk data.
             return Expected{{"D.RAW", ImageRefused("D.RAW", "standard output")}};
           },
       .redirections = "> D.RAW"},
      {.name = "TrakkelImageIsStandardInput",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // The line break in D.CHK is an answer the read prompt could take. The refusal must
             // come before the prompt and leave the file as it is; opening it as the info file
             // would empty the source of the answers.
             WriteFile(dir / "D.CHK", "\n");
           },
       .env = env,
       .out = ImageRefused("D.CHK", "standard input"),
       .exit_code = 1,
       .files = [] { return Expected{}; },
       .redirections = "< D.CHK"},
      // trakkel R A: Y > /dev/full: the image is whole, and the run says what
      // went wrong with its texts.
      {.name = "TrakkelStandardOutputFull",
       .program = "trakkel",
       .args = {"R", "A:", "Y"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = env,
       .input = "\n",
       .out = "",
       .exit_code = 1,
       .files =
           [] {
             // The texts were lost but the disk was not: the image is complete. The status is
             // still 1, with the reason on standard error, because a caller who reads the output
             // would otherwise miss that it is cut short.
             return Expected{{"Y.RAW", Disk()}};
           },
       .redirections = "> /dev/full",
       .err = kStandardOutputFull},
  };
}

// Members of the set written are compared with each other, and a read or
// split that ends early takes away what an earlier disk left under the
// names of the parts it did not reach.
std::vector<Fault> SetMemberFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  // Leaves a complete split set of another disk under the name D. The first loop writes all
  // members including the info file, the second puts the other disk's bytes into the three parts.
  const auto earlier_disk = [](const TempDir& dir) {
    for (const auto& [name, bytes] : ImagerSplitOf("D")) WriteFile(dir / name, *bytes);
    for (int part = 0; part < 3; ++part) {
      const char* names[] = {"D.ZLB", "D.Z01", "D.Z02"};
      // The parts hold 39 cylinders, the last one what is left: for part 2 the range starts at 78
      // and min(80, 117) ends it at 80.
      WriteFile(dir / names[part], Cylinders(part * 39, std::min(80, part * 39 + 39), OtherDisk()));
    }
  };
  // The output up to the end of the first part, for the rows where opening the second one goes
  // wrong. The rows that fail at cylinder 50 write out their own.
  const std::string kRead = kReadPrompt + ReadProgress(0, 39);
  return {
      // ln -s D.ZLB D.Z01; trakkel /s R A: D
      {.name = "TrakkelPartIsALinkToAnEarlierPart",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // The link points to a file that does not exist yet, so before the run the two names
             // cannot be seen to be one file. That shows just when the second part is opened,
             // after 39 cylinders; going on would write part 1 over part 0.
             SymLink(dir, "D.ZLB", "D.Z01");
           },
       .env = env,
       .input = "\n",
       .out = kRead + ImageRefused("D.Z01", "the same file as D.ZLB"),
       .exit_code = 1,
       .files =
           [] {
             // Part 0 keeps its 39 cylinders. D.Z01 is not listed, as it is still the same link.
             return Expected{{"D.CHK", "Number_of_disks = 3\n"}, {"D.ZLB", Cylinders(0, 39)}};
           }},
      {.name = "TrakkelPartsLinkedBeforeTheRun",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             WriteFile(dir / "D.ZLB", "an earlier part 0");
             // Here both names exist before the run, so the clash is found at the start: there is
             // no prompt in the output and the old part keeps its bytes.
             HardLink(dir, "D.ZLB", "D.Z02");
           },
       .env = env,
       .input = "\n",
       .out = ImageRefused("D.Z02", "the same file as D.ZLB"),
       .exit_code = 1,
       .files = [] { return Expected{}; }},
      // A second /s read into the same name fails part way: the earlier disk's
      // part 2 would be joined with this disk's parts 0 and 1.
      {.name = "TrakkelFailedReadRemovesAnEarlierDisksLaterPart",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [=](const TempDir& dir) {
             earlier_disk(dir);
             // 50 cylinders end inside part 1. Part 2 is not reached, which leaves the earlier
             // disk's D.Z02 as the one member that is foreign to the new set.
             MakeMedium(dir, Cylinders(0, 50));
           },
       .env = env,
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 50) + ReadFails(50, "Sector not found error") +
              RemovedFromAnotherDisk("D.Z02"),
       .exit_code = 1,
       .files =
           [] {
             // The two new parts stay, cut short as they are. D.Z02 must be gone: the info file
             // still says three disks, so a join would accept it and mix two disks without a word.
             return Expected{{"D.CHK", "Number_of_disks = 3\n"},
                             {"D.ZLB", Cylinders(0, 39)},
                             {"D.Z01", Cylinders(39, 50)}};
           },
       .gone = {"D.Z02"}},
      // What is not a plain file of the set's own stays: a link to elsewhere.
      {.name = "TrakkelFailedReadKeepsALinkUnderALaterPartsName",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Cylinders(0, 50));
             WriteFile(dir / "ELSEWHERE", "not a part");
             // Deleting or rewriting a link would touch something the set did not write. The
             // output has no line about a removal, and both the link and its target remain.
             SymLink(dir, "ELSEWHERE", "D.Z02");
           },
       .env = env,
       .input = "\n",
       .out = kReadPrompt + ReadProgress(0, 50) + ReadFails(50, "Sector not found error"),
       .exit_code = 1,
       .files =
           [] {
             return Expected{{"D.CHK", "Number_of_disks = 3\n"},
                             {"D.ZLB", Cylinders(0, 39)},
                             {"D.Z01", Cylinders(39, 50)}};
           }},
      {.name = "TrakkelPartThatCantBeCreatedRemovesAnEarlierDisksLaterPart",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             // A directory under the second part's name lets the start pass and makes the opening
             // fail at cylinder 39, by another way than a read error. The clean-up of later parts
             // must happen on this way out as well.
             fs::create_directory(dir / "D.Z01");
             WriteFile(dir / "D.Z02", "an earlier disk's part 2");
           },
       .env = env,
       .input = "\n",
       .out =
           kRead + "\nCan't open file!\nD.Z01: Is a directory\n" + RemovedFromAnotherDisk("D.Z02"),
       .exit_code = 1,
       .files =
           [] {
             // The directory D.Z01 stays. What is removed is the plain file D.Z02, which lies
             // behind the part that could not be created.
             return Expected{{"D.CHK", "Number_of_disks = 3\n"}, {"D.ZLB", Cylinders(0, 39)}};
           },
       .gone = {"D.Z02"}},
  };
}

// FIFOs, sockets and devices: nothing waits for ever in open(), and each
// is refused with its name; /dev/null still takes an output away.
std::vector<Fault> NotAFileFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto medium_and_fifo = [](const std::string& name) {
    // The name is copied into the lambda; capturing the parameter by reference would leave it
    // pointing to a string that is gone when the row runs.
    return [name](const TempDir& dir) {
      MakeMedium(dir, Disk());
      Fifo(dir, name);
    };
  };
  const auto nothing = [] { return Expected{}; };
  // No process opens the other end of these FIFOs, so a plain open() would block until the time
  // limit. The refusals come without the read prompt, and they cover the read drive, the copy
  // drive, the image, the info file and the last part. /dev/zero is refused too: it would open and
  // deliver zeros without end.
  return {
      {.name = "TrakkelDriveIsAFifo",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = [](const TempDir& dir) { Fifo(dir, "drive"); },
       .env = {{"TRAKKEL_DRIVE_A", "drive"}},
       .input = "\n",
       .out = NotAMedium("drive"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelModeWDriveIsAFifo",
       .program = "trakkel",
       .args = {"W", "A:", "DISK"},
       .make =
           [](const TempDir& dir) {
             Fifo(dir, "drive");
             // The image is valid, so the drive is the one thing left to refuse.
             WriteFile(dir / "DISK.RAW", Disk());
           },
       .env = {{"TRAKKEL_DRIVE_A", "drive"}},
       .out = NotAMedium("drive"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelCopyDriveIsAFifo",
       .program = "trakkel",
       .args = {"/cB", "R", "A:", "DISK"},
       .make = medium_and_fifo("fat"),
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "fat"}},
       .input = "\n",
       .out = NotAMedium("fat", 'B'),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelDriveIsACharacterDevice",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .env = {{"TRAKKEL_DRIVE_A", "/dev/zero"}},
       .input = "\n",
       .out = NotAMedium("/dev/zero"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelImageIsAFifo",
       .program = "trakkel",
       .args = {"R", "A:", "DISK"},
       .make = medium_and_fifo("DISK.RAW"),
       .env = env,
       .input = "\n",
       .out = ImageRefused("DISK.RAW", "not a regular file"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelInfoFileIsAFifo",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = medium_and_fifo("DISK.CHK"),
       .env = env,
       .input = "\n",
       .out = ImageRefused("DISK.CHK", "not a regular file"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelPartIsAFifo",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = medium_and_fifo("DISK.Z02"),
       .env = env,
       .input = "\n",
       .out = ImageRefused("DISK.Z02", "not a regular file"),
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelModeWImageIsAFifo",
       .program = "trakkel",
       .args = {"W", "A:", "DISK"},
       .make = medium_and_fifo("DISK.RAW"),
       .env = env,
       .out = ImageRefused("DISK.RAW", "not a regular file"),
       .exit_code = 1,
       .files = nothing},
  };
}

// A file argument without a file name, and the reasons of a file that
// can't be opened.
std::vector<Fault> FileArgumentFaults() {
  const std::map<std::string, std::string> env = {{"TRAKKEL_DRIVE_A", "a.img"}};
  const auto disk_in_a = [](const TempDir& dir) { MakeMedium(dir, Disk()); };
  const auto nothing = [] { return Expected{}; };
  // Two groups with different timing. A name that is empty or ends in a slash is refused before
  // the prompt. A directory that does not exist shows just when the image is opened, which in mode
  // R is after the prompt and in mode W, which has none, at once.
  return {
      // trakkel R A: "" would write a hidden ".RAW"; R A: dir/ "dir/.RAW".
      {.name = "TrakkelEmptyFileArgument",
       .program = "trakkel",
       .args = {"R", "A:", ""},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .out = "\nNo file name in \"\"\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelDirectoryOnlyFileArgument",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "dir/"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, Disk());
             fs::create_directory(dir / "dir");
           },
       .env = env,
       .input = "\n",
       .out = "\nNo file name in \"dir/\"\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelModeWDirectoryOnlyFileArgument",
       .program = "trakkel",
       .args = {"W", "A:", "dir/"},
       .make =
           [](const TempDir& dir) {
             MakeMedium(dir, OtherDisk());
             fs::create_directory(dir / "dir");
             // The file that the empty name would lead to exists and is a full image. Mode W could
             // therefore open it and write it onto the medium; the refusal must come from the
             // name, not from a failed open.
             WriteFile(dir / "dir/.RAW", Disk());
           },
       .env = env,
       .out = "\nNo file name in \"dir/\"\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelCantOpenDestinationFileSaysWhy",
       .program = "trakkel",
       .args = {"R", "A:", "nodir/DISK"},
       .make = disk_in_a,
       .env = env,
       .input = "\n",
       .out = kReadPrompt +
              "\nCan't open destination file\nnodir/DISK.RAW: No such file or directory\n",
       .exit_code = 1,
       .files = nothing},
      {.name = "TrakkelModeWCantOpenInputFileSaysWhy",
       .program = "trakkel",
       .args = {"W", "A:", "DISK"},
       .make = disk_in_a,
       .env = env,
       .out = "\nCan't open input file \nDISK.RAW: No such file or directory\n",
       .exit_code = 1,
       .files = nothing},
  };
}

// Joins the groups into one list. A new group has to be added here, or its rows are not run.
std::vector<Fault> AllFaults() {
  std::vector<Fault> rows;
  // The groups are copied, as the elements of a braced list are constant and cannot be moved from.
  for (auto group : {TrakkelMediumFaults(), FullDiskFaults(), EndOfInputFaults(), SameFileFaults(),
                     NameFaults(), CopyStepFaults(), MediumIdentityFaults(), StandardStreamFaults(),
                     SetMemberFaults(), NotAFileFaults(), FileArgumentFaults()}) {
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Fault> {};

// The work is done by RunFault; the name of the test says what the rows have in common: the right
// message at the end, and no file lost on the way.
TEST_P(FaultMatrix, EndsWithItsMessageAndLosesNothing) { RunFault(GetParam()); }

// gtest calls AllFaults() before the first test runs, to learn the names and the number of tests.
// The rows must therefore not rely on a temp dir while they are being built. Names may hold
// letters, digits and underscores and must not repeat.
INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(AllFaults()), RowName());

// Rows in which something happens while trakkel waits. A step is a prompt to wait for and, if
// given, an action done before the Return. In the signal rows the signal comes at the last prompt
// listed instead of an answer, and the expected status is 128 plus its number: 130 for SIGINT, 143
// for SIGTERM.
std::vector<PromptFault> PromptFaults() {
  return {
      // ln -s D.RAW drive.img while trakkel waits, with TRAKKEL_DRIVE_A=drive.img:
      // the image to write is now the disk to read.
      {.name = "TrakkelLinkPlacedAtTheReadPrompt",
       .program = "trakkel",
       .args = {"R", "A:", "D"},
       .make = [](const TempDir& dir) { WriteFile(dir / "D.RAW", OtherDisk()); },
       .env = {{"TRAKKEL_DRIVE_A", "drive.img"}},
       .steps = {{kReadPrompt, [](const TempDir& dir) { SymLink(dir, "D.RAW", "drive.img"); }}},
       .out = kReadPrompt + MediumClash("D.RAW"),
       .exit_code = 1,
       .files =
           [] {
             // The link placed at the prompt is still there, and D.RAW, which is not listed, keeps
             // the other disk. The checks at the start saw no drive.img, so the comparison has to
             // be made again after the Return, before the image is opened.
             return Expected{{"drive.img", "-> D.RAW"}};
           }},
      {.name = "TrakkelPartLinkedToTheDiskAtTheReadPrompt",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "D"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .steps = {{kReadPrompt, [](const TempDir& dir) { HardLink(dir, "a.img", "D.Z01"); }}},
       .out = kReadPrompt + ReadProgress(0, 39) + MediumClash("D.Z01"),
       .exit_code = 1,
       .files =
           [] {
             // The link was made after the first check, so it is found when the second part is
             // opened, after 39 cylinders. D.Z01 still shows the full medium: had it been opened
             // as a part, the disk being read would have been cut to nothing.
             return Expected{{"D.CHK", "Number_of_disks = 3\n"},
                             {"D.ZLB", Cylinders(0, 39)},
                             {"D.Z01", Disk()}};
           }},
      // Signals: the run ends by the signal, saying what it leaves incomplete.
      {.name = "TrakkelInterruptedAtTheReadPrompt",
       .program = "trakkel",
       .args = {"/s", "R", "A:", "DISK"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}},
       .steps = {{kReadPrompt}},
       .signal = SIGINT,
       .out = kReadPrompt,
       .err = "\nInterrupted: nothing was written\n",
       .exit_code = 128 + SIGINT,
       .files = [] { return Expected{}; }},
      {.name = "TrakkelTerminatedAtTheCopyPrompt",
       .program = "trakkel",
       .args = {"/s", "/cB", "R", "A:", "DISK"},
       .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
       .env = {{"TRAKKEL_DRIVE_A", "a.img"}, {"TRAKKEL_DRIVE_B", "b.img"}},
       .steps = {{kReadPrompt}, {"Please insert disk and hit Return\n"}},
       .signal = SIGTERM,
       .out = kReadPrompt + ReadProgress(0, 80) + "Please insert disk and hit Return\n",
       .err = "\nInterrupted: the copy onto diskettes is incomplete\n",
       .exit_code = 128 + SIGTERM,
       .files = [] { return ImagerSplitOf("DISK"); }},
  };
}

class AtAPrompt : public ::testing::TestWithParam<PromptFault> {};

// Like the matrix above, but the runner has to talk to the program as it runs instead of handing
// it all the input at the start.
TEST_P(AtAPrompt, EndsWithItsMessageAndLosesNothing) { RunPromptFault(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, AtAPrompt, ::testing::ValuesIn(PromptFaults()), RowName());

// ---------------------------------------------------------------------------
// The medium changes while trakkel waits at its prompt, after the probe read
// has looked at the diskette in A:. The prompt asks for a disk, so the disk
// standing there at the Return is the one the run reads; none there is a
// drive that is not ready.

struct Swap {
  // Becomes the name of the test, so it must be unique and free of blanks.
  std::string name;
  std::function<void(const TempDir&)> change;  // done while trakkel waits
  std::string out;                             // after the prompt
  int exit_code = 0;
  Expected files;              // the image file and the media afterwards
  std::set<std::string> gone;  // moved away by the change
};

// gtest finds this by the type of its argument and uses it to show the parameter in messages;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Swap& swap, std::ostream* os) { *os << swap.name; }

class MediumChangedAtThePrompt : public ::testing::TestWithParam<Swap> {};

// The order is the point of this test: wait for the prompt, change the disk, then send Return. By
// then trakkel has already looked at the first diskette, so a run that went on with a file or data
// from that first look would give the wrong image.
TEST_P(MediumChangedAtThePrompt, TheDiskThereAtTheReturnIsRead) {
  const Swap& swap = GetParam();
  TempDir dir;
  MakeMedium(dir, Disk());
  // The second disk is a spare lying in the directory. It is not in drive B:, which is not set.
  MakeMedium(dir, OtherDisk(), "b.img");
  // Taken before the start, so the change made at the prompt counts as a difference too; that is
  // why the cases list the moved media in files and gone.
  const Files before = Snapshot(dir.path());
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = "a.img";
  // The program runs under a time limit, so a prompt that does not come or a read that does not
  // end fails the test instead of blocking the whole suite.
  InteractiveProgram trakkel(kTimeoutTool, Deadlined("trakkel", {"R", "A:", "DISK"}), options);
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt, kTimeoutSeconds)) << trakkel.out();
  // Without the wait above, the change could come before the first look at the drive, and the test
  // would pass without having tested anything.
  swap.change(dir);
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  // Checked apart from the exit status, so that a run ended by the time limit is reported as such.
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, kReadPrompt + swap.out);
  EXPECT_EQ(result.exit_code, swap.exit_code);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), swap.files, swap.gone);
}

// Both changes are renames. Moving b.img onto a.img puts a different file under the same path, so
// a descriptor still open on the old one would go on reading the first disk. Moving a.img away
// leaves the path empty: the read fails at cylinder 0, and the image created before it stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Swaps, MediumChangedAtThePrompt,
    ::testing::Values(
        Swap{.name = "AnotherDiskInserted",
             .change = [](const TempDir& dir) { fs::rename(dir / "b.img", dir / "a.img"); },
             .out = ReadProgress(0, 80) + kAllDone,
             .exit_code = 0,
             .files = {{"a.img", OtherDisk()}, {"DISK.RAW", OtherDisk()}},
             .gone = {"b.img"}},
        Swap{.name = "DiskTakenOut",
             .change = [](const TempDir& dir) { fs::rename(dir / "a.img", dir / "out.img"); },
             .out = ReadFails(0, "Bios error %x80"),
             .exit_code = 1,
             .files = {{"out.img", Disk()}, {"DISK.RAW", ""}},
             .gone = {"a.img"}}),

    RowName());

// ---------------------------------------------------------------------------
// Block devices: loop devices over image files in the working directory
// (root only; skipped where losetup can't make one), for the faults an
// image file can't show: a device that refuses writes, a disk larger than
// a diskette, a disk swapped behind the device at the prompt.

struct DeviceFault {
  std::string name;
  std::vector<std::string> losetup = {};  // options
  // Written to medium.img, over which the loop device is set up. Its length is the size the device
  // shows.
  std::string medium;                     // bytes behind the device
  std::vector<std::string> args;
  std::function<void(const TempDir&)> make = nullptr;
  std::string out;  // "%s" stands for the device's path
  int exit_code = 0;
  // Must be set in each row, as the test calls it without looking; an empty std::function would
  // throw. An unchanged directory is written as a function that returns Expected{}.
  std::function<Expected()> files;
};

void PrintTo(const DeviceFault& row, std::ostream* os) { *os << row.name; }

// Puts the device's path into an expected text, since the path is known just at run time. With
// /dev/loop3 a text containing "%s" then names /dev/loop3. The first "%s" alone is replaced, and
// "%x80" in the drive errors is left as it is.
std::string WithDevice(std::string text, const std::string& device) {
  const std::size_t at = text.find("%s");
  // A text without the mark is returned unchanged; replace() at npos would throw.
  if (at != std::string::npos) text.replace(at, 2, device);
  return text;
}

class DeviceFaults : public ::testing::TestWithParam<DeviceFault> {};

TEST_P(DeviceFaults, EndsWithItsMessageAndLosesNothing) {
  const DeviceFault& row = GetParam();
  TempDir dir;
  WriteFile(dir / "medium.img", row.medium);
  // Mode R rows need no image beforehand and leave make empty, so it is tested before the call.
  if (row.make) row.make(dir);
  // medium.img is part of this snapshot. Bytes that got through to the disk behind the device
  // would show as a change, which is how the rows prove that nothing was written.
  const Files before = Snapshot(dir.path());
  // Declared after the temp dir and so destroyed before it: the device is let go while the file
  // under it still exists.
  testing_support::LoopDevice loop(dir / "medium.img", row.losetup);
  // Making a loop device needs root and support from the system. Where that is missing the test is
  // skipped, as it would say nothing about trakkel.
  if (loop.device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
  RunOptions options;
  options.cwd = dir.path();
  // One Return, for the read prompt. Mode W does not ask, and there it stays unread.
  options.input = "\n";
  options.env["TRAKKEL_DRIVE_A"] = loop.device();
  const RunResult result = RunDeadlined("trakkel", row.args, options);
  EXPECT_EQ(result.out, WithDevice(row.out, loop.device()));
  EXPECT_EQ(result.exit_code, row.exit_code);
  EXPECT_EQ(result.err, "");
  ExpectFiles(before, Snapshot(dir.path()), row.files());
}

// The sizes mirror the rows with plain files, but a device's size has to be found in another way
// than a file's, as its directory entry does not give it. 10 << 20 is 10485760 bytes, about seven
// diskettes: refused for writing, read up to the first 1474560. The small device has 737280 bytes,
// or 40 cylinders.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceFaults,
    ::testing::Values(
        // The device opens for writing and refuses the write (EPERM).
        DeviceFault{.name = "ReadOnlyDeviceModeW",
                    .losetup = {"--read-only"},
                    .medium = OtherDisk(),
                    .args = {"W", "A:", "DISK"},
                    .make = [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                    .out = WriteFails(0, "Write protect error"),
                    .exit_code = 1,
                    .files = [] { return Expected{}; }},
        DeviceFault{
            .name = "ReadOnlyDeviceModeWVerified",
            .losetup = {"--read-only"},
            .medium = OtherDisk(),
            .args = {"/vw", "/m", "W", "A:", "DISK"},
            .make = [](const TempDir& dir) { WriteFile(dir / "DISK.BIN", ContainerOf(Disk())); },
            .out = WriteFails(0, "Write protect error"),
            .exit_code = 1,
            .files = [] { return Expected{}; }},
        DeviceFault{.name = "ReadOnlyDeviceModeR",
                    .losetup = {"--read-only"},
                    .medium = Disk(),
                    .args = {"R", "A:", "DISK"},
                    .out = kReadPrompt + ReadProgress(0, 80) + kAllDone,
                    .exit_code = 0,
                    .files =
                        [] {
                          // A read-only device must not stop a read, so the drive may not be
                          // opened for writing in mode R or has to fall back to reading.
                          return Expected{{"DISK.RAW", Disk()}};
                        }},
        DeviceFault{.name = "TenMegabyteDeviceModeWIsRefused",
                    .medium = PatternBytes(10 << 20, 12),
                    .args = {"W", "A:", "DISK"},
                    .make = [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", Disk()); },
                    .out = WriteProgress(0, 1) + MediumTooLarge("%s", 10 << 20),
                    .exit_code = 1,
                    .files = [] { return Expected{}; }},
        DeviceFault{.name = "TenMegabyteDeviceModeRReadsItsFirstDiskette",
                    .medium = Disk() + PatternBytes((10 << 20) - kDiskSize, 12),
                    .args = {"/s", "R", "A:", "DISK"},
                    .out = kReadPrompt + ReadProgress(0, 80) + kAllDone,
                    .exit_code = 0,
                    .files = [] { return ImagerSplitOf("DISK"); }},
        DeviceFault{.name = "SmallDeviceModeWWritesNothing",
                    .medium = Disk().substr(0, 737280),
                    .args = {"W", "A:", "DISK"},
                    .make = [](const TempDir& dir) { WriteFile(dir / "DISK.RAW", OtherDisk()); },
                    .out = WriteFails(0, "Sector not found error"),
                    .exit_code = 1,
                    .files = [] { return Expected{}; }}),
    RowName());

// The disk behind a read-only loop device is swapped while trakkel waits at
// its prompt: the new disk is read.
TEST(DeviceSwappedAtThePrompt, TheNewDiskIsRead) {
  TempDir dir;
  MakeMedium(dir, Disk());
  MakeMedium(dir, OtherDisk(), "b.img");
  const Files before = Snapshot(dir.path());
  // Read-only for a reason: Linux exchanges the file behind a loop device in use just when the
  // device is read-only, and the new file must have the same size.
  testing_support::LoopDevice loop(dir / "a.img", {"--read-only"});
  if (loop.device().empty()) GTEST_SKIP() << "losetup can't make a loop device here";
  RunOptions options;
  options.cwd = dir.path();
  options.env["TRAKKEL_DRIVE_A"] = loop.device();
  InteractiveProgram trakkel(kTimeoutTool, Deadlined("trakkel", {"R", "A:", "DISK"}), options);
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt, kTimeoutSeconds)) << trakkel.out();
  // The path and the device node stay the same during this swap, unlike with the renamed files
  // above. Nothing but reading the data again after the Return tells the disks apart.
  ASSERT_TRUE(loop.SwapDisk(dir / "b.img"));
  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_FALSE(TimedOut(result));
  EXPECT_EQ(result.out, kReadPrompt + ReadProgress(0, 80) + kAllDone);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  // One new file, with the second disk's bytes. Both media stay in the directory as they were,
  // since the swap changed the device and not the files.
  ExpectFiles(before, Snapshot(dir.path()), {{"DISK.RAW", OtherDisk()}});
}

// trakkel R A: D | head -c 10: the reader of standard output goes away.
// The run is not ended by SIGPIPE part way: it finishes the image, tells
// the failure once on standard error and ends with status 1.
TEST(StandardOutputGoesAway, TheRunEndsCleanlyAndSaysSo) {
  // One case for each program, so that the same loop checks that both behave alike: the prompt to
  // wait for, the answers to the remaining prompts, and the files a full run leaves.
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string prompt;
    std::string answers;
    std::function<Expected()> files;
  };
  const Case cases[] = {
      {"trakkel",
       {"R", "A:", "D"},
       kReadPrompt,
       "\n",
       [] {
         return Expected{{"D.RAW", Disk()}};
       }},
      {"zelbrin",
       {"-v1000", "S", "IN", "OUT"},
       InsertDisk(1),
       "\n\n\n",
       [] { return SplitOf("OUT"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    // The inputs of both programs are made in each round; the one not used is in the snapshot and
    // has to stay unchanged.
    MakeMedium(dir, Disk());
    MakeSource(dir);
    const Files before = Snapshot(dir.path());
    RunOptions options;
    options.cwd = dir.path();
    options.env["TRAKKEL_DRIVE_A"] = "a.img";
    InteractiveProgram program(kTimeoutTool, Deadlined(c.program, c.args), options);
    ASSERT_TRUE(program.WaitFor(c.prompt, kTimeoutSeconds)) << program.out();
    // Closed after the first prompt and before the answer, so the texts that follow meet a pipe
    // without a reader. All later answers are sent at once, as there is no output left to wait
    // for.
    program.CloseOutput();
    ASSERT_TRUE(program.Send(c.answers));
    const RunResult result = program.Finish();
    // Compared whole, so a second message for a later text would fail here.
    EXPECT_EQ(result.err, "\nWrite error on standard output: Broken pipe\n");
    // Status 1 is the program's own verdict. A run killed by SIGPIPE would not get as far as
    // giving one and would leave the image incomplete.
    EXPECT_EQ(result.exit_code, 1);
    ExpectFiles(before, Snapshot(dir.path()), c.files());
  }
}

class StandardStreamsClosed : public ::testing::TestWithParam<ClosedStreams> {};

// A closed standard stream leaves its descriptor number free, and the next open() takes the lowest
// free one. The medium or an image could thus become descriptor 1 and receive the progress texts
// in the middle of the disk data.
TEST_P(StandardStreamsClosed, NoTextGoesIntoAFile) { RunClosedStreams(GetParam()); }

// Output alone is closed in one row, input and output in the others. With input closed too, mode R
// finds no answer at its prompt and goes on as at the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Rows, StandardStreamsClosed,
    ::testing::Values(ClosedStreams{.name = "TrakkelModeWOutputClosed",
                                    .redirections = ">&-",
                                    .program = "trakkel",
                                    .args = {"W", "A:", "DISK"},
                                    .make =
                                        [](const TempDir& dir) {
                                          // Medium and image differ, so the row also shows that
                                          // the write really took place with no output to report
                                          // it.
                                          MakeMedium(dir, OtherDisk());
                                          WriteFile(dir / "DISK.RAW", Disk());
                                        },
                                    .files =
                                        [] {
                                          // Compared byte for byte with the disk: a single
                                          // progress text that strayed into the medium would be
                                          // found.
                                          return Expected{{"a.img", Disk()}};
                                        }},
                      ClosedStreams{.name = "TrakkelModeWBothClosed",
                                    .redirections = "<&- >&-",
                                    .program = "trakkel",
                                    .args = {"/vw", "W", "A:", "DISK"},
                                    .make =
                                        [](const TempDir& dir) {
                                          // The same start as above; with /vw the medium is also
                                          // read back while both streams are closed.
                                          MakeMedium(dir, OtherDisk());
                                          WriteFile(dir / "DISK.RAW", Disk());
                                        },
                                    .files =
                                        [] {
                                          return Expected{{"a.img", Disk()}};
                                        }},
                      ClosedStreams{.name = "TrakkelModeRBothClosed",
                                    .redirections = "<&- >&-",
                                    .program = "trakkel",
                                    .args = {"/s", "R", "A:", "DISK"},
                                    .make = [](const TempDir& dir) { MakeMedium(dir, Disk()); },
                                    .files = [] { return ImagerSplitOf("DISK"); }}),
    RowName());

// The information text waits for Return once; at the end of the input it
// goes on at once and prints what a Return would have let it print.
TEST(InformationText, GoesOnAtTheEndOfTheInput) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  options.input = "\n";
  // This run gets its Return and serves as the model for the two that follow.
  const RunResult answered = RunDeadlined("trakkel", {"/a"}, options);
  // Empty input: the prompt meets the end at once instead of a line break.
  options.input.clear();
  const RunResult ended = RunDeadlined("trakkel", {"/a"}, options);
  // The other way to have no input, set up by the runner through no_input instead of an empty
  // text.
  options.no_input = true;
  const RunResult null_input = RunDeadlined("trakkel", {"/a"}, options);
  EXPECT_EQ(answered.exit_code, 0);
  EXPECT_NE(
      answered.out.find("Trakkel is a program to read/write Apple Macintosh (c) 1.44 HD disks"),
      std::string::npos);
  // Compared with the answered run and not with a fixed text, so the wording may change without
  // touching this; just the one sentence looked for above is fixed.
  for (const RunResult* result : {&ended, &null_input}) {
    EXPECT_EQ(result->out, answered.out);
    EXPECT_EQ(result->exit_code, 0);
  }
  // The directory started out empty and must still be: /a prints its text and creates no file.
  EXPECT_EQ(Snapshot(dir.path()), Files{});
}

}  // namespace
}  // namespace fault_matrix
