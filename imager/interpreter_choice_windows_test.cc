// The copy step's interpreter on Windows refuses the names cmd.exe would
// read as more than a name, or as more than one, before any command runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "imager/comspec_interpreter.h"
#include "imager/interpreter_choice.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"

namespace trakkel {
namespace {

TEST(WindowsInterpreterTest, NamesCmdExeWouldReadAsMoreAreRefused) {
  testing_support::TestConsole test;
  const std::unique_ptr<CommandInterpreter> interpreter = MakeCommandInterpreter(0, test.console());
  for (const char* name : {"DISK.Z01", "C:\\Mac.disks\\DISK(2).Z01", "dir/Été.BIN"}) {
    EXPECT_EQ(interpreter->NameProblem(name), "") << name;
  }
  for (const char* name : {"A&B.Z01", "A|B", "A<B", "A>B", "A^B", "%PATH%.Z01", "A\"B",
                           "C:\\x&y\\DISK.Z01", "C:\\Mac disks\\DISK (2).Z01", "A\tB"}) {
    EXPECT_EQ(interpreter->NameProblem(name),
              "can't be handed to the command interpreter (one of &|<>^%\" or a blank)")
        << name;
  }
}

// Wine's cmd.exe for copy alone, onto A: mapped to a folder by the CTest
// fixture windows_drive_a (its del resolves "A:*.*" against the current
// folder and always returns 0, so del is not run through it here). A
// command of the copy step as it stands, the part copied whole.
TEST(WindowsInterpreterTest, CmdExeCopiesAPartOntoDriveA) {
  const std::string folder = TRAKKEL_DRIVE_A_FOLDER;
  testing_support::TempDir dir;
  const std::string part = dir / "DISK.Z01";
  const std::string bytes = testing_support::PatternBytes(100000, 5);
  testing_support::WriteFile(part, bytes);
  std::filesystem::remove(folder + "/DISK.Z01");
  // Names as a Windows user gives them: cmd.exe takes "/x" for a switch.
  std::string windows_part = part;
  std::replace(windows_part.begin(), windows_part.end(), '/', '\\');
  testing_support::TestConsole test;
  ComspecInterpreter interpreter("cmd.exe", test.console());
  DosCommand copy;
  copy.text = "copy " + windows_part + " A:   /b";
  copy.file = part;
  EXPECT_TRUE(interpreter.Run(copy));
  EXPECT_EQ(testing_support::ReadFile(folder + "/DISK.Z01"), bytes);
  DosCommand missing;
  missing.text = "copy " + windows_part.substr(0, windows_part.size() - 8) + "NONE.Z02 A:   /b";
  missing.file = dir / "NONE.Z02";
  EXPECT_FALSE(interpreter.Run(missing)) << "a copy that fails fails the command";
}

}  // namespace
}  // namespace trakkel
