// trakkel's copy step on Windows end to end: a split read of a virtual Mac
// HD diskette in A:, its parts handed to the command interpreter COMSPEC
// names. That is a stand-in here (tests/support/comspec_stand_in_windows.cc)
// which logs each command line it gets and carries out the copy or del on
// a folder standing for the diskette, so the log shows byte for byte what
// cmd.exe gets on a real Windows and the folder what it would hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::FileExists;
using testing_support::InteractiveProgram;
using testing_support::kAllDone;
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
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

// What mode R prints for a whole disk, up to the copy step.
std::string ReadText() { return kReadPrompt + testing_support::ReadProgress(0, 80); }

// The files in `folder` with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// A temp dir holding the Mac diskette in A: (a.img), the image files
// trakkel writes (DISK.*), the folder standing for the diskette in B:
// (b-folder) and the stand-in's log.
class ComspecWindowsTest : public ::testing::Test {
 protected:
  ComspecWindowsTest() {
    WriteFile(dir / "a.img", PatternDisk());
    std::filesystem::create_directory(dir / "b-folder");
    WriteFile(dir / "b-folder/JUNK.TXT", "left from before");
  }

  RunOptions Options() const {
    RunOptions run;
    run.cwd = dir.path();
    run.env["TRAKKEL_DRIVE_A"] = dir / "a.img";
    run.env["TRAKKEL_DRIVE_B"] = dir / "b.img";
    run.env["COMSPEC"] = stand_in;
    run.env["STAND_IN_LOG"] = dir / "log";
    run.env["STAND_IN_DRIVE_B"] = dir / "b-folder";
    run.input = "\n\n\n\n";
    return run;
  }

  RunResult Run(std::vector<std::string> options, const std::string& file = "DISK") const {
    options.insert(options.end(), {"R", "A:", file});
    return testing_support::RunProgram(ProgramPath("trakkel"), options, Options());
  }

  // The command line the interpreter is started with: its path (in quotes
  // if it holds a space), then "/c" and the command in quotes, as cmd.exe
  // takes it whole.
  std::string Line(const std::string& command) const {
    const std::string program =
        stand_in.find(' ') == std::string::npos ? stand_in : '"' + stand_in + '"';
    return program + " /c \"" + command + "\"\n";
  }

  std::string Part(const std::string& name) const { return ReadFile(dir / name); }

  TempDir dir;
  const std::string stand_in = ProgramPath("comspec-stand-in");
};

TEST_F(ComspecWindowsTest, EachDisketteIsErasedThenGetsItsPartVerified) {
  const RunResult result = Run({"/s", "/cB", "/d", "/vc"});
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + kCopyInfo + kCopyVerify +
                            kCopyNext + kCopyErase + kCopyVerify + kCopyNext + kCopyErase +
                            kCopyVerify + kAllDone);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "log"), Line("del B:*.*") + Line("copy DISK.CHK B:") +
                                       Line("copy DISK.ZLB B: /v /b") + Line("del B:*.*") +
                                       Line("copy DISK.Z01 B: /v /b") + Line("del B:*.*") +
                                       Line("copy DISK.Z02 B: /v /b"));
  // One folder stands for every diskette: the last one's part is all it holds.
  EXPECT_EQ(FolderFiles(dir / "b-folder"),
            (std::map<std::string, std::string>{{"DISK.Z02", Part("DISK.Z02")}}));
}

TEST_F(ComspecWindowsTest, WithoutEraseOrVerifyThePartsGoAsTheyAre) {
  const RunResult result = Run({"/s", "/cB"});
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyInfo + kCopyPlain + kCopyNext + kCopyPlain +
                            kCopyNext + kCopyPlain + kAllDone);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "log"), Line("copy DISK.CHK B:") + Line("copy DISK.ZLB B:   /b") +
                                       Line("copy DISK.Z01 B:   /b") +
                                       Line("copy DISK.Z02 B:   /b"));
  EXPECT_EQ(FolderFiles(dir / "b-folder"), (std::map<std::string, std::string>{
                                               {"JUNK.TXT", "left from before"},
                                               {"DISK.CHK", "Number_of_disks = 3\n"},
                                               {"DISK.ZLB", Part("DISK.ZLB")},
                                               {"DISK.Z01", Part("DISK.Z01")},
                                               {"DISK.Z02", Part("DISK.Z02")},
                                           }));
}

// Answered at each prompt as the user would: each diskette gets its
// commands only once its Return has come.
TEST_F(ComspecWindowsTest, EachDisketteWaitsForItsReturn) {
  using Files = std::map<std::string, std::string>;
  InteractiveProgram trakkel(ProgramPath("trakkel"), {"/s", "/cB", "/d", "/vc", "R", "A:", "DISK"},
                             Options());
  ASSERT_TRUE(trakkel.WaitFor(kReadPrompt)) << trakkel.out();
  ASSERT_TRUE(trakkel.Send("\n"));
  ASSERT_TRUE(trakkel.WaitFor(kCopyInsert)) << trakkel.out();
  EXPECT_FALSE(trakkel.WaitFor(kCopyErase, 1)) << "the copy began without a Return";
  EXPECT_FALSE(FileExists(dir / "log"));
  EXPECT_EQ(FolderFiles(dir / "b-folder"), (Files{{"JUNK.TXT", "left from before"}}));

  ASSERT_TRUE(trakkel.Send("\n"));
  ASSERT_TRUE(trakkel.WaitFor(kCopyNext)) << trakkel.out();
  EXPECT_EQ(ReadFile(dir / "log"),
            Line("del B:*.*") + Line("copy DISK.CHK B:") + Line("copy DISK.ZLB B: /v /b"));
  EXPECT_EQ(FolderFiles(dir / "b-folder"),
            (Files{{"DISK.CHK", "Number_of_disks = 3\n"}, {"DISK.ZLB", Part("DISK.ZLB")}}));
  EXPECT_FALSE(trakkel.WaitFor(kCopyErase, 1)) << "the second diskette went without a Return";

  ASSERT_TRUE(trakkel.Send("\n"));
  ASSERT_TRUE(trakkel.WaitFor(kCopyNext)) << trakkel.out();
  EXPECT_EQ(FolderFiles(dir / "b-folder"), (Files{{"DISK.Z01", Part("DISK.Z01")}}));

  ASSERT_TRUE(trakkel.Send("\n"));
  const RunResult result = trakkel.Finish();
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + kCopyInfo + kCopyVerify +
                            kCopyNext + kCopyErase + kCopyVerify + kCopyNext + kCopyErase +
                            kCopyVerify + kAllDone);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(FolderFiles(dir / "b-folder"), (Files{{"DISK.Z02", Part("DISK.Z02")}}));
}

// trakkel's texts reach the console before what the interpreter shows.
TEST_F(ComspecWindowsTest, EachCommandComesAfterItsMessage) {
  RunOptions run = Options();
  run.env["STAND_IN_ECHO"] = "1";
  const RunResult result = testing_support::RunProgram(
      ProgramPath("trakkel"), {"/s", "/cB", "/d", "/vc", "R", "A:", "DISK"}, run);
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + "<del B:*.*>\n" + kCopyInfo +
                            "<copy DISK.CHK B:>\n" + kCopyVerify + "<copy DISK.ZLB B: /v /b>\n" +
                            kCopyNext + kCopyErase + "<del B:*.*>\n" + kCopyVerify +
                            "<copy DISK.Z01 B: /v /b>\n" + kCopyNext + kCopyErase +
                            "<del B:*.*>\n" + kCopyVerify + "<copy DISK.Z02 B: /v /b>\n" +
                            kAllDone);
  EXPECT_EQ(result.exit_code, 0);
}

// A name beginning with "-" is no switch to the interpreter, and a name
// outside ASCII goes in UTF-8: both go into the command line as they are.
TEST_F(ComspecWindowsTest, NamesGoIntoTheCommandLineAsTheyAre) {
  for (const std::string name : {"-vx", "caf\xc3\xa9"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir / "log");
    const RunResult result = Run({"/s", "/cB"}, name);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(ReadFile(dir / "log"),
              Line("copy " + name + ".CHK B:") + Line("copy " + name + ".ZLB B:   /b") +
                  Line("copy " + name + ".Z01 B:   /b") + Line("copy " + name + ".Z02 B:   /b"));
    EXPECT_TRUE(ReadFile(dir / ("b-folder/" + name + ".Z02")) == Part(name + ".Z02"));
  }
}

// cmd.exe's copy ends a name at a blank: such a name is refused before the
// disk is read, not found out part by part after it.
TEST_F(ComspecWindowsTest, ANameWithABlankIsRefusedBeforeTheDiskIsRead) {
  std::filesystem::create_directory(dir / "my disks");
  const RunResult result = Run({"/s", "/cB"}, "my disks\\DISK");
  EXPECT_EQ(result.out,
            "\nImage file my disks\\DISK.CHK can't be handed to the command interpreter (one of "
            "&|<>^%\" or a blank), refusing to use it\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "my disks"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log")) << "no command was run";
}

// An interpreter that can't be started is told at each command; the run
// goes on to the end and names what was not copied.
TEST_F(ComspecWindowsTest, AnInterpreterThatCantBeStartedIsToldAtEachCommand) {
  RunOptions run = Options();
  const std::string none = dir / "no-such-interpreter.exe";
  run.env["COMSPEC"] = none;
  const RunResult result = testing_support::RunProgram(
      ProgramPath("trakkel"), {"/s", "/cB", "/d", "/vc", "R", "A:", "DISK"}, run);
  const std::string cant = "\nCan't run the command interpreter " + none + "\n";
  EXPECT_EQ(result.out, ReadText() + kCopyInsert + kCopyErase + cant + kCopyInfo + cant +
                            kCopyVerify + cant + kCopyNext + kCopyErase + cant + kCopyVerify +
                            cant + kCopyNext + kCopyErase + cant + kCopyVerify + cant +
                            "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(FileExists(dir / "log"));
}

// The diskette can't take the files (its folder is gone): every command
// fails, the run goes on to the end and names what was not copied.
TEST_F(ComspecWindowsTest, FailedCommandsEndTheRunWithTheFilesNamed) {
  std::filesystem::remove_all(dir / "b-folder");
  const RunResult result = Run({"/s", "/cB", "/d", "/vc"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string closing =
      "\nNot copied to a diskette: DISK.CHK, DISK.ZLB, DISK.Z01, DISK.Z02\n";
  ASSERT_GE(result.out.size(), closing.size());
  EXPECT_EQ(result.out.substr(result.out.size() - closing.size()), closing);
  EXPECT_EQ(result.out.find(kAllDone), std::string::npos);
}

}  // namespace
