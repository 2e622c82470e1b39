// trakkel's copy step end to end: a split read of a virtual Mac HD diskette
// in A: copied part by part onto FAT diskette images made with mformat, the
// test swapping the diskette behind the copy drive at each prompt as a user
// would. Standard output is compared whole, byte for byte, and every
// diskette is looked at with mtools afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::InteractiveProgram;
using testing_support::kAllDone;
using testing_support::kCopyEject;
using testing_support::kCopyErase;
using testing_support::kCopyInfo;
using testing_support::kCopyInsert;
using testing_support::kCopyNext;
using testing_support::kCopyPlain;
using testing_support::kCopyVerify;
using testing_support::kReadPrompt;
using testing_support::PatternDisk;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// What mode R prints for a whole disk, up to the copy step.
std::string ReadText() { return kReadPrompt + testing_support::ReadProgress(0, 80); }

RunResult Mtool(const std::vector<std::string>& args) {
  RunOptions options;
  options.no_input = true;
  return RunProgram("/usr/bin/env", args, options);
}

// A temp dir holding the Mac diskette in A: (a.img), the FAT diskettes
// disk0.img, disk1.img, ... and the image files trakkel writes (DISK.*).
class CopyE2e : public ::testing::Test {
 protected:
  CopyE2e() { WriteFile(dir / "a.img", PatternDisk()); }

  // Diskettes of the given sizes in kilobytes, each with a junk file on it.
  void Diskettes(const std::vector<int>& kilobytes) {
    for (std::size_t k = 0; k < kilobytes.size(); ++k) {
      const std::string image = Diskette(k);
      const RunResult made =
          Mtool({"mformat", "-C", "-f", std::to_string(kilobytes[k]), "-i", image, "::"});
      ASSERT_EQ(made.exit_code, 0) << made.err;
      WriteFile(dir / "junk", "left from before");
      ASSERT_EQ(Mtool({"mcopy", "-i", image, dir / "junk", "::/JUNK.TXT"}).exit_code, 0);
    }
  }
  std::string Diskette(std::size_t k) const { return dir / ("disk" + std::to_string(k) + ".img"); }

  // The names in a diskette's root, sorted.
  std::vector<std::string> Files(std::size_t k) {
    const RunResult listing = Mtool({"mdir", "-b", "-i", Diskette(k), "::/"});
    EXPECT_EQ(listing.exit_code, 0) << listing.err;
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = listing.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      names.push_back(listing.out.substr(start + 3, end - start - 3));  // after "::/"
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string OnDiskette(std::size_t k, const std::string& name) {
    const RunResult copy = Mtool({"mcopy", "-i", Diskette(k), "::/" + name, "-"});
    EXPECT_EQ(copy.exit_code, 0) << copy.err;
    return copy.out;
  }

  // The environment of a run: the Mac diskette in A: (a.img), whatever is
  // in B: at b.img, no COMSPEC, no mtools configuration of the user's.
  RunOptions Options() {
    RunOptions options;
    options.cwd = dir.path();
    options.env["TRAKKEL_DRIVE_A"] = dir / "a.img";
    options.env["TRAKKEL_DRIVE_B"] = dir / "b.img";
    options.env["COMSPEC"] = std::nullopt;
    options.env["HOME"] = dir.path();
    options.env["MTOOLSRC"] = dir / "no-mtoolsrc";
    return options;
  }

  // Runs `trakkel OPTIONS R A: DISK` and plays the user: Return to the read
  // prompt; at the copy step's first prompt the Mac diskette comes out of
  // A: when A: is the copy drive and diskette 0 goes into the copy drive;
  // at each next-disk prompt the diskette in it is swapped for the next one.
  // At the end every diskette is back at its diskN.img.
  RunResult RunSwapping(std::vector<std::string> args, char copy_drive, std::size_t diskettes,
                        const RunOptions& options) {
    const std::string slot = dir / (copy_drive == 'A' ? "a.img" : "b.img");
    args.insert(args.end(), {"R", "A:", "DISK"});
    InteractiveProgram trakkel(ProgramPath("trakkel"), args, options);
    bool answered = trakkel.WaitFor(kReadPrompt) && trakkel.Send("\n");
    answered = answered && trakkel.WaitFor(copy_drive == 'A' ? kCopyEject : kCopyInsert);
    if (answered && copy_drive == 'A') Move(slot, dir / "mac.img");
    if (answered) Move(Diskette(0), slot);
    answered = answered && trakkel.Send("\n");
    for (std::size_t k = 1; answered && k < diskettes; ++k) {
      answered = trakkel.WaitFor(kCopyNext);
      if (!answered) break;
      Move(slot, Diskette(k - 1));
      Move(Diskette(k), slot);
      answered = trakkel.Send("\n");
    }
    const RunResult result = trakkel.Finish();
    EXPECT_TRUE(answered) << "no prompt where one was due; output:\n" << result.out;
    if (answered) Move(slot, Diskette(diskettes - 1));
    return result;
  }

  static void Move(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
  }

  TempDir dir;
};

struct SwapCase {
  const char* name;
  std::vector<std::string> options;
  char copy_drive;
  std::vector<int> diskettes;  // their sizes in kilobytes
  std::string copy_text;       // what the copy step prints
  std::string closing;
  int exit_code;
  std::vector<std::vector<std::string>> files;  // on each diskette afterwards
  bool mtools_drive_letter = false;  // b: bound by the mtools configuration, not TRAKKEL_DRIVE_B
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwapTest : public CopyE2e, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapTest, PartsLandOnTheirDiskettes) {
  const SwapCase& c = GetParam();
  Diskettes(c.diskettes);
  RunOptions options = Options();
  if (c.mtools_drive_letter) {
    options.env["TRAKKEL_DRIVE_B"] = std::nullopt;
    WriteFile(dir / "mtoolsrc", "drive b: file=\"" + dir / "b.img" + "\"\n");
    options.env["MTOOLSRC"] = dir / "mtoolsrc";
  }
  const RunResult result = RunSwapping(c.options, c.copy_drive, c.diskettes.size(), options);
  EXPECT_EQ(result.out, ReadText() + c.copy_text + c.closing);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  ASSERT_EQ(c.files.size(), c.diskettes.size());
  for (std::size_t k = 0; k < c.files.size(); ++k) {
    SCOPED_TRACE("diskette " + std::to_string(k));
    EXPECT_EQ(Files(k), c.files[k]);
    for (const std::string& name : c.files[k]) {
      const std::string expected = name == "JUNK.TXT" ? "left from before" : ReadFile(dir / name);
      EXPECT_TRUE(OnDiskette(k, name) == expected) << name << " differs";
    }
  }
}

const std::vector<std::string> kThreeParts[] = {
    {"DISK.CHK", "DISK.ZLB", "JUNK.TXT"}, {"DISK.Z01", "JUNK.TXT"}, {"DISK.Z02", "JUNK.TXT"}};

INSTANTIATE_TEST_SUITE_P(
    Diskettes, SwapTest,
    ::testing::Values(SwapCase{"ToB",
                               {"/s", "/cB"},
                               'B',
                               {720, 720, 720},
                               kCopyInsert + kCopyInfo + kCopyPlain + kCopyNext + kCopyPlain +
                                   kCopyNext + kCopyPlain,
                               kAllDone,
                               0,
                               {kThreeParts[0], kThreeParts[1], kThreeParts[2]}},
                      SwapCase{"ToTheMtoolsDriveB",
                               {"/s", "/cB"},
                               'B',
                               {720, 720, 720},
                               kCopyInsert + kCopyInfo + kCopyPlain + kCopyNext + kCopyPlain +
                                   kCopyNext + kCopyPlain,
                               kAllDone,
                               0,
                               {kThreeParts[0], kThreeParts[1], kThreeParts[2]},
                               true},
                      SwapCase{"EraseEvery",
                               {"/s", "/cB", "/d"},
                               'B',
                               {1440, 1440, 720},
                               kCopyInsert + kCopyErase + kCopyInfo + kCopyPlain + kCopyNext +
                                   kCopyErase + kCopyPlain + kCopyNext + kCopyErase + kCopyPlain,
                               kAllDone,
                               0,
                               {{"DISK.CHK", "DISK.ZLB"}, {"DISK.Z01"}, {"DISK.Z02"}}},
                      SwapCase{"EraseAllButLastWithVerify",
                               {"/s", "/cB", "/dl", "/vc"},
                               'B',
                               {720, 1440, 720},
                               kCopyInsert + kCopyErase + kCopyInfo + kCopyVerify + kCopyNext +
                                   kCopyErase + kCopyVerify + kCopyNext + kCopyVerify,
                               kAllDone,
                               0,
                               {{"DISK.CHK", "DISK.ZLB"}, {"DISK.Z01"}, {"DISK.Z02", "JUNK.TXT"}}},
                      SwapCase{"SameDriveAsRead",
                               {"/s", "/cA", "/d", "/vc"},
                               'A',
                               {720, 720, 720},
                               kCopyEject + kCopyErase + kCopyInfo + kCopyVerify + kCopyNext +
                                   kCopyErase + kCopyVerify + kCopyNext + kCopyErase + kCopyVerify,
                               kAllDone,
                               0,
                               {{"DISK.CHK", "DISK.ZLB"}, {"DISK.Z01"}, {"DISK.Z02"}}},
                      SwapCase{"TwoPartsOf40Cylinders",
                               {"/s737280", "/cB", "/d"},
                               'B',
                               {1440, 1440},
                               kCopyInsert + kCopyErase + kCopyInfo + kCopyPlain + kCopyNext +
                                   kCopyErase + kCopyPlain,
                               kAllDone,
                               0,
                               {{"DISK.CHK", "DISK.ZLB"}, {"DISK.Z01"}}},
                      // Parts of 718,848 bytes don't fit 360K diskettes: each failure is
                      // told, the step goes on, and the closing line names them.
                      SwapCase{"DiskettesTooSmall",
                               {"/s", "/cB"},
                               'B',
                               {360, 360, 360},
                               kCopyInsert + kCopyInfo + kCopyPlain +
                                   "\nCan't copy DISK.ZLB to B:\n" + kCopyNext + kCopyPlain +
                                   "\nCan't copy DISK.Z01 to B:\n" + kCopyNext + kCopyPlain,
                               "\nNot copied to a diskette: DISK.ZLB, DISK.Z01\n",
                               1,
                               {{"DISK.CHK", "JUNK.TXT"}, {"JUNK.TXT"}, {"DISK.Z02", "JUNK.TXT"}}},
                      // An image of one part is copied once, without an info file; with
                      // /dl its one diskette is the last and keeps its files.
                      SwapCase{"OnePart",
                               {"/s1474560", "/cB", "/dl", "/vc"},
                               'B',
                               {2880},
                               kCopyInsert + kCopyVerify,
                               kAllDone,
                               0,
                               {{"DISK.RAW", "JUNK.TXT"}}},
                      SwapCase{
                          "OnePartTooLarge",
                          {"/s1474560", "/cB", "/d"},
                          'B',
                          {1440},
                          kCopyInsert + kCopyErase + kCopyPlain + "\nCan't copy DISK.RAW to B:\n",
                          "\nNot copied to a diskette: DISK.RAW\n",
                          1,
                          {{}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyE2e, PartsJoinIntoTheDiskRead) {
  Diskettes({720, 720, 720});
  RunSwapping({"/s", "/cB", "/vc"}, 'B', 3, Options());
  EXPECT_EQ(OnDiskette(0, "DISK.CHK"), "Number_of_disks = 3\n");
  EXPECT_TRUE(OnDiskette(0, "DISK.ZLB") + OnDiskette(1, "DISK.Z01") + OnDiskette(2, "DISK.Z02") ==
              PatternDisk());
}

// The whole road of a real Mac disk: an HFS diskette made with hfsutils is
// read with /s /m /cB onto three 720K FAT diskettes; on "another machine"
// the parts come off the diskettes, zelbrin joins them, morfex turns the
// container into a raw image, and hfsutils mounts it with the files intact.
TEST_F(CopyE2e, HfsDisketteTravelsOnFatDiskettesAndComesBackWhole) {
  const auto hfs = [&](const std::vector<std::string>& args) {
    std::vector<std::string> command = args;
    command.insert(command.begin(), "/usr/bin/env");
    RunOptions options;
    options.no_input = true;
    options.env["HOME"] = dir.path();  // hfsutils keeps its current volume in ~/.hcwd
    const RunResult result = RunProgram(command[0], {command.begin() + 1, command.end()}, options);
    EXPECT_EQ(result.exit_code, 0) << args[0] << ": " << result.err;
    return result;
  };
  const std::string mac = dir / "a.img";
  WriteFile(mac, std::string(1474560, '\0'));
  WriteFile(dir / "letter.txt", "Dear Mac,\nyour files made it.\n");
  WriteFile(dir / "data.bin", PatternDisk().substr(100000, 300000));
  hfs({"hformat", "-l", "Travel", mac});
  hfs({"hcopy", "-r", dir / "letter.txt", ":letter.txt"});
  hfs({"hcopy", "-r", dir / "data.bin", ":data.bin"});
  hfs({"humount"});
  const std::string disk = ReadFile(mac);

  Diskettes({720, 720, 720});
  const RunResult read = RunSwapping({"/s", "/m", "/cB", "/vc"}, 'B', 3, Options());
  ASSERT_EQ(read.exit_code, 0) << read.out;

  mkdir((dir / "far").c_str(), 0755);
  const std::vector<std::pair<std::size_t, std::string>> members = {
      {0, "DISK.CHK"}, {0, "DISK.ZLB"}, {1, "DISK.Z01"}, {2, "DISK.Z02"}};
  for (const auto& [diskette, name] : members) {
    WriteFile(dir / ("far/" + name), OnDiskette(diskette, name));
  }
  RunOptions quiet;
  quiet.no_input = true;
  ASSERT_EQ(RunProgram(ProgramPath("zelbrin"), {"-n", "J", dir / "far/DISK", dir / "far/DISK.BIN"},
                       quiet)
                .exit_code,
            0);
  ASSERT_EQ(RunProgram(ProgramPath("morfex"), {"mr", dir / "far/DISK.BIN", dir / "far/DISK.RAW"},
                       quiet)
                .exit_code,
            0);
  EXPECT_TRUE(ReadFile(dir / "far/DISK.RAW") == disk) << "the joined image is the diskette";

  hfs({"hmount", dir / "far/DISK.RAW"});
  hfs({"hcopy", "-r", ":letter.txt", dir / "far/letter.txt"});
  hfs({"hcopy", "-r", ":data.bin", dir / "far/data.bin"});
  hfs({"humount"});
  EXPECT_EQ(ReadFile(dir / "far/letter.txt"), ReadFile(dir / "letter.txt"));
  EXPECT_TRUE(ReadFile(dir / "far/data.bin") == ReadFile(dir / "data.bin"));
}

// A stand-in for the DOS command interpreter named by COMSPEC: it shows on
// standard output what it was asked, logs its arguments one per line and
// ends with the status given.
class ComspecTest : public CopyE2e {
 protected:
  std::string Interpreter(int status) {
    const std::string path = dir / "command.sh";
    WriteFile(path, "#!/bin/sh\nprintf '<%s>\\n' \"$2\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
                    "done >> '" + dir / "log" + "'\nexit " + std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  RunResult Run(const std::string& comspec, const std::string& file = "DISK") {
    RunOptions options = Options();
    options.env["COMSPEC"] = comspec;
    options.input = "\n\n\n\n";
    return RunProgram(ProgramPath("trakkel"), {"/s", "/cB", "/d", "/vc", "R", "A:", file},
                      options);
  }
};

TEST_F(ComspecTest, GetsEachCommandLineAfterItsMessage) {
  const RunResult result = Run(Interpreter(0));
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + "<del B:*.*>\n" + kCopyInfo +
                            "<copy DISK.CHK B:>\n" + kCopyVerify + "<copy DISK.ZLB B: /v /b>\n" +
                            kCopyNext + kCopyErase + "<del B:*.*>\n" + kCopyVerify +
                            "<copy DISK.Z01 B: /v /b>\n" + kCopyNext + kCopyErase +
                            "<del B:*.*>\n" + kCopyVerify + "<copy DISK.Z02 B: /v /b>\n" +
                            kAllDone);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "log"),
            "/c\ndel B:*.*\n/c\ncopy DISK.CHK B:\n/c\ncopy DISK.ZLB B: /v /b\n"
            "/c\ndel B:*.*\n/c\ncopy DISK.Z01 B: /v /b\n"
            "/c\ndel B:*.*\n/c\ncopy DISK.Z02 B: /v /b\n");
}

// The command line is DOS's: there a name beginning with "-" is no
// switch, and names are DOS's to judge, so they go as they are.
TEST_F(ComspecTest, NamesGoIntoTheCommandLineAsTheyAre) {
  const RunResult result = Run(Interpreter(0), "-vx");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "log"),
            "/c\ndel B:*.*\n/c\ncopy -vx.CHK B:\n/c\ncopy -vx.ZLB B: /v /b\n"
            "/c\ndel B:*.*\n/c\ncopy -vx.Z01 B: /v /b\n"
            "/c\ndel B:*.*\n/c\ncopy -vx.Z02 B: /v /b\n");
  std::remove((dir / "log").c_str());
  const RunResult odd = Run(Interpreter(0), "caf\xc3\xa9*");
  EXPECT_EQ(odd.exit_code, 0);
  EXPECT_NE(ReadFile(dir / "log").find("/c\ncopy caf\xc3\xa9*.CHK B:\n"), std::string::npos);
}

TEST_F(ComspecTest, FailedCommandsEndTheRunWithTheFilesNamed) {
  const std::string closing = "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n";
  const RunResult failing = Run(Interpreter(1));
  EXPECT_EQ(failing.exit_code, 1);
  EXPECT_EQ(failing.out.substr(failing.out.size() - closing.size()), closing);
  EXPECT_EQ(failing.out.find(kAllDone), std::string::npos);

  const std::string none = dir / "no-such-interpreter";
  const std::string cant = "\nCan't run the command interpreter " + none + "\n";
  const RunResult missing = Run(none);
  EXPECT_EQ(missing.out, ReadText() + kCopyInsert + kCopyErase + cant + kCopyInfo + cant +
                             kCopyVerify + cant + kCopyNext + kCopyErase + cant + kCopyVerify +
                             cant + kCopyNext + kCopyErase + cant + kCopyVerify + cant + closing);
  EXPECT_EQ(missing.exit_code, 1);
}

TEST_F(CopyE2e, WithoutMtoolsEveryCommandSaysSo) {
  mkdir((dir / "bin").c_str(), 0755);
  RunOptions options = Options();
  options.env["PATH"] = dir / "bin";
  options.input = "\n\n\n";
  const RunResult result =
      RunProgram(ProgramPath("trakkel"), {"/s737280", "/cB", "/d", "R", "A:", "DISK"}, options);
  const std::string mdir = "\nmtools is not installed (can't run mdir)\n";
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + mdir + kCopyInfo + mdir +
                            kCopyPlain + mdir + kCopyNext + kCopyErase + mdir + kCopyPlain + mdir +
                            "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01\n");
  EXPECT_EQ(result.exit_code, 1);
}

}  // namespace
