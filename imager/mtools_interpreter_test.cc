#include "imager/mtools_interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "imager/comspec_interpreter.h"
#include "imager/interpreter_choice.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_console.h"

namespace trakkel {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs one of the mtools (found in PATH) and returns its standard output.
testing_support::RunResult Mtool(std::vector<std::string> args) {
  testing_support::RunOptions options;
  options.no_input = true;
  return testing_support::RunProgram("/usr/bin/env", args, options);
}

DosCommand Copy(const std::string& file, bool verify = false) {
  DosCommand command;
  command.kind = DosCommand::Kind::kCopy;
  command.text = "copy " + file + " B:" + (verify ? " /v /b" : "   /b");
  command.file = file;
  command.drive_letter = 'B';
  command.verify = verify;
  return command;
}

DosCommand Erase() {
  DosCommand command;
  command.kind = DosCommand::Kind::kErase;
  command.text = "del B:*.*";
  command.drive_letter = 'B';
  return command;
}

// A console whose output is kept, and FAT diskette images to work on.
class MtoolsTest : public ::testing::Test {
 protected:
  std::string Output() { return test_.Output(); }

  // A freshly formatted diskette of `kilobytes` (360, 720, 1440).
  std::string Floppy(const std::string& name, int kilobytes = 720) {
    const std::string path = dir / name;
    const auto result = Mtool({"mformat", "-C", "-f", std::to_string(kilobytes), "-i", path, "::"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return path;
  }
  void Put(const std::string& image, const std::string& name, const std::string& bytes) {
    WriteFile(dir / "put", bytes);
    ASSERT_EQ(Mtool({"mcopy", "-o", "-i", image, dir / "put", "::/" + name}).exit_code, 0);
  }
  // The root directory's entries, as "mdir -b" lists them.
  std::string Listing(const std::string& image) {
    return Mtool({"mdir", "-b", "-i", image, "::/"}).out;
  }
  std::string OnDisk(const std::string& image, const std::string& name) {
    const auto result = Mtool({"mcopy", "-i", image, "::/" + name, "-"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }

  testing_support::TempDir dir;
  testing_support::TestConsole test_;
  common::Console& console_ = test_.console();
};

TEST_F(MtoolsTest, CopyPutsTheFileIntoTheRootUnderItsLastNameAndOverwrites) {
  const std::string image = Floppy("b.img");
  Put(image, "DISK.Z01", "old contents");
  mkdir((dir / "sub").c_str(), 0755);
  const std::string part = testing_support::PatternDisk().substr(0, 300000);
  WriteFile(dir / "sub/DISK.Z01", part);
  MtoolsInterpreter interpreter('B', image, console_);
  for (const bool verify : {false, true}) {
    EXPECT_TRUE(interpreter.Run(Copy(dir / "sub/DISK.Z01", verify)));
  }
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Listing(image), "::/DISK.Z01\n");
  EXPECT_EQ(OnDisk(image, "DISK.Z01"), part);
}

TEST_F(MtoolsTest, LongAndLowerCaseNamesLandAsTheyAre) {
  const std::string image = Floppy("b.img");
  WriteFile(dir / "my disk image.z01", "part one");
  MtoolsInterpreter interpreter('B', image, console_);
  EXPECT_TRUE(interpreter.Run(Copy(dir / "my disk image.z01", true)));
  EXPECT_EQ(Listing(image), "::/my disk image.z01\n");
  EXPECT_EQ(OnDisk(image, "my disk image.z01"), "part one");
}

TEST_F(MtoolsTest, FailedCopiesAreToldInOneLine) {
  const std::string small = Floppy("small.img", 360);
  WriteFile(dir / "DISK.ZLB", std::string(718848, 'x'));
  MtoolsInterpreter too_small('B', small, console_);
  EXPECT_FALSE(too_small.Run(Copy(dir / "DISK.ZLB")));
  EXPECT_EQ(Listing(small), "");  // nothing half copied is left
  MtoolsInterpreter no_disk('B', dir / "missing.img", console_);
  EXPECT_FALSE(no_disk.Run(Copy(dir / "DISK.ZLB", true)));
  MtoolsInterpreter no_file('B', Floppy("b.img"), console_);
  EXPECT_FALSE(no_file.Run(Copy(dir / "DISK.Z07")));
  EXPECT_EQ(Output(), "\nCan't copy " + dir / "DISK.ZLB" + " to B:\n" +      //
                          "\nCan't copy " + dir / "DISK.ZLB" + " to B:\n" +  //
                          "\nCan't copy " + dir / "DISK.Z07" + " to B:\n");
}

TEST_F(MtoolsTest, EraseDeletesTheFilesOfTheRootAndKeepsDirectories) {
  const std::string image = Floppy("b.img", 1440);
  Put(image, "JUNK.TXT", "junk");
  Put(image, "long junk name.dat", "more junk");
  ASSERT_EQ(Mtool({"mmd", "-i", image, "::/KEEP"}).exit_code, 0);
  MtoolsInterpreter interpreter('B', image, console_);
  EXPECT_TRUE(interpreter.Run(Erase()));
  EXPECT_EQ(Listing(image), "::/KEEP/\n");
  // Nothing left to erase is no failure.
  EXPECT_TRUE(interpreter.Run(Erase()));
  EXPECT_EQ(Output(), "");
}

TEST_F(MtoolsTest, EraseOfAMissingDiskFails) {
  MtoolsInterpreter interpreter('A', dir / "missing.img", console_);
  EXPECT_FALSE(interpreter.Run(Erase()));
  EXPECT_EQ(Output(), "\nCan't erase the disk in drive A:\n");
}

TEST_F(MtoolsTest, WithoutAnImageTheMtoolsDriveLetterIsUsed) {
  const std::string image = Floppy("b.img");
  Put(image, "JUNK.TXT", "junk");
  WriteFile(dir / "mtoolsrc", "drive b: file=\"" + image + "\"\n");
  WriteFile(dir / "DISK.CHK", "Number_of_disks = 3\n");
  {
    ScopedEnv config("MTOOLSRC", dir / "mtoolsrc");
    MtoolsInterpreter interpreter('B', "", console_);
    EXPECT_TRUE(interpreter.Run(Erase()));
    EXPECT_TRUE(interpreter.Run(Copy(dir / "DISK.CHK", true)));
  }
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Listing(image), "::/DISK.CHK\n");
}

// A diskette image without write permission bits is write-protected even
// for root, whom mtools would let write it: nothing is started, nothing
// changes.
TEST_F(MtoolsTest, AWriteProtectedImageIsNeitherErasedNorWritten) {
  const std::string image = Floppy("b.img");
  Put(image, "MINE.TXT", "the user's file");
  ASSERT_EQ(chmod(image.c_str(), 0444), 0);
  const std::string before = ReadFile(image);
  WriteFile(dir / "DISK.Z01", "part one");
  MtoolsInterpreter interpreter('B', image, console_);
  EXPECT_FALSE(interpreter.Run(Erase()));
  EXPECT_FALSE(interpreter.Run(Copy(dir / "DISK.Z01", true)));
  EXPECT_EQ(Output(),
            "\nWrite protect error writing drive B\n"
            "\nWrite protect error writing drive B\n");
  EXPECT_TRUE(ReadFile(image) == before);
  // With a write permission bit back, the same diskette takes the copy.
  ASSERT_EQ(chmod(image.c_str(), 0644), 0);
  EXPECT_TRUE(interpreter.Run(Copy(dir / "DISK.Z01", true)));
  EXPECT_EQ(Listing(image), "::/MINE.TXT\n::/DISK.Z01\n");
}

// Runs the test in another working directory and goes back.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char* old = getcwd(nullptr, 0);
    old_ = old ? old : "/";
    std::free(old);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// Relative names reach mcopy as paths: "-vx" is no option, "-Do" does not
// turn the copy around (the diskette's file copied over ours), "a:/" is a
// directory here, not drive a:.
TEST_F(MtoolsTest, RelativeNamesAreNeverOptionsOrDrives) {
  const std::string image = Floppy("b.img");
  Put(image, "-Do.RAW", "the diskette's old file");
  mkdir((dir / "a:").c_str(), 0755);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"-vx.RAW", "-vx.RAW"}, {"-Do.RAW", "-Do.RAW"}, {"a:/DISK.RAW", "DISK.RAW"}};
  for (const auto& [file, name] : files) WriteFile(dir / file, "ours: " + file);
  {
    ScopedCwd cwd(dir.path());
    MtoolsInterpreter interpreter('B', image, console_);
    for (const auto& [file, name] : files) {
      EXPECT_TRUE(interpreter.Run(Copy(file, true))) << file;
    }
  }
  EXPECT_EQ(Output(), "");
  for (const auto& [file, name] : files) {
    EXPECT_EQ(ReadFile(dir / file), "ours: " + file);
    EXPECT_EQ(OnDisk(image, name), "ours: " + file);
  }
}

// "[" and "]" are legal in FAT long names and mtools' pattern characters:
// such files are erased, copied and read back by their own names.
TEST_F(MtoolsTest, BracketsInNamesAreNoPatterns) {
  const std::string image = Floppy("b.img");
  Put(image, "old[1].txt", "old one");
  Put(image, "old1.txt", "old plain");
  Put(image, "b].txt", "old two");
  MtoolsInterpreter interpreter('B', image, console_);
  EXPECT_TRUE(interpreter.Run(Erase()));
  EXPECT_EQ(Listing(image), "");
  WriteFile(dir / "disk[1].Z01", "part one");
  WriteFile(dir / "disk1.Z01", "another file");
  EXPECT_TRUE(interpreter.Run(Copy(dir / "disk1.Z01")));
  EXPECT_TRUE(interpreter.Run(Copy(dir / "disk[1].Z01", true)));
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Listing(image), "::/disk1.Z01\n::/disk[1].Z01\n");
  EXPECT_EQ(OnDisk(image, "disk1.Z01"), "another file");
}

// mcopy would put the file into a directory of its name and call that a
// success.
TEST_F(MtoolsTest, ADirectoryOfThePartsNameIsInTheWay) {
  const std::string image = Floppy("b.img");
  ASSERT_EQ(Mtool({"mmd", "-i", image, "::/disk.z01"}).exit_code, 0);
  const std::string before = ReadFile(image);
  WriteFile(dir / "DISK.Z01", "part one");
  MtoolsInterpreter interpreter('B', image, console_);
  EXPECT_FALSE(interpreter.Run(Copy(dir / "DISK.Z01", true)));
  EXPECT_EQ(Output(), "\nCan't copy " + dir / "DISK.Z01" +
                          " to B:, a directory of that name is in the way\n");
  EXPECT_TRUE(ReadFile(image) == before);
}

// Only names a FAT directory keeps as written, in any locale, go onto a
// diskette; the directories the file lies in don't count.
TEST(MtoolsNames, PrintableAsciiWithoutTheCharactersFatRefuses) {
  common::Console console(stdin, stdout);
  const MtoolsInterpreter interpreter('B', "", console);
  const std::string not_ascii =
      "can't keep its name on a FAT diskette (a character that is not printable ASCII)";
  const std::string refused = "can't keep its name on a FAT diskette (one of \"*:<>?\\|)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DISK.CHK", ""},
      {"/images/\xc3\xbe/a:b/DISK.Z01", ""},
      {"my disk image.z01", ""},
      {" leading blank.ZLB", ""},
      {"-vx.RAW", ""},
      {"it's [1] a+b,c;d=e.ZLB", ""},
      {"~!@#$%^&()_{}`'.BIN", ""},
      {std::string(251, 'n') + ".CHK", ""},
      {"\xc3\xbe.ZLB", not_ascii},
      {"caf\xe9.ZLB", not_ascii},
      {"tab\t.ZLB", not_ascii},
      {"del\x7f.ZLB", not_ascii},
      {"line\nend.ZLB", not_ascii},
      {"it's \"a\" b;c.CHK", refused},
      {"st*r.ZLB", refused},
      {"what?.ZLB", refused},
      {"a:b.RAW", refused},
      {"back\\slash.RAW", refused},
      {"<less.RAW", refused},
      {"more>.RAW", refused},
      {"pi|pe.RAW", refused},
  };
  for (const auto& [file, problem] : cases) {
    EXPECT_EQ(interpreter.NameProblem(file), problem) << file;
  }
}

// Stand-ins for the mtools, first in PATH: each logs its name, its
// arguments one per line and where its standard input comes from.
class FakeToolsTest : public MtoolsTest {
 protected:
  void Tool(const std::string& name, const std::string& body) {
    const std::string path = dir / ("bin/" + name);
    mkdir((dir / "bin").c_str(), 0755);
    WriteFile(path,
              "#!/bin/sh\nPATH=/usr/bin:/bin\n"
              "{ for a in \"${0##*/}\" \"$@\"; do printf '%s\\n' \"$a\"; done; "
              "printf 'stdin=%s\\n' \"$(readlink /proc/self/fd/0)\"; } >> '" +
                  dir / "log" + "'\n" + body + "\n");
    chmod(path.c_str(), 0755);
  }
  std::string Log() { return ReadFile(dir / "log"); }
  // The log without the standard input lines, for children that inherit
  // the test's own.
  std::string LogWithoutStdin() {
    std::string kept;
    const std::string log = Log();
    for (std::size_t start = 0, end; start < log.size(); start = end + 1) {
      end = log.find('\n', start);
      const std::string line = log.substr(start, end - start + 1);
      if (line.rfind("stdin=", 0) != 0) kept += line;
    }
    return kept;
  }
};

TEST_F(FakeToolsTest, ToolsGetAnArgumentVectorAndNoStandardInput) {
  Tool("mdir",
       "printf '::/A.TXT\\n::/SUB/\\n::/B C.TXT\\n::/a[1]\\\\*.TXT\\n"
       "::/DISK 1.Z01\\n::/-x.Z01\\n::/x[1].Z01\\n'");
  Tool("mdel", "exit 0");
  Tool("mcopy", "[ \"$4\" = - ] && cat \"${0%/bin/mcopy}/x[1].Z01\"; exit 0");
  WriteFile(dir / "x[1].Z01", "part");
  ScopedEnv path("PATH", dir / "bin");
  MtoolsInterpreter interpreter('B', "/images/b img", console_);
  EXPECT_TRUE(interpreter.Run(Erase()));
  EXPECT_TRUE(interpreter.Run(Copy("/parts/DISK 1.Z01")));
  EXPECT_TRUE(interpreter.Run(Copy("-x.Z01")));
  EXPECT_TRUE(interpreter.Run(Copy(dir / "x[1].Z01", true)));
  const std::string mdir = "mdir\n-i\n/images/b img\n-b\n::/\nstdin=/dev/null\n";
  // A relative name goes as "./NAME"; names read from or deleted on the
  // diskette have mtools' pattern characters escaped, the target has not.
  EXPECT_EQ(Log(), mdir +
                       "mdel\n-i\n/images/b img\n::/A.TXT\n::/B C.TXT\n::/a\\[1\\]\\\\\\*.TXT\n"
                       "::/DISK 1.Z01\n::/-x.Z01\n::/x\\[1\\].Z01\nstdin=/dev/null\n" +
                       mdir +
                       "mcopy\n-i\n/images/b img\n-o\n/parts/DISK 1.Z01\n::/DISK 1.Z01\n"
                       "stdin=/dev/null\n" +
                       mdir + mdir +
                       "mcopy\n-i\n/images/b img\n-o\n./-x.Z01\n::/-x.Z01\nstdin=/dev/null\n" +
                       mdir + mdir + "mcopy\n-i\n/images/b img\n-o\n" + dir / "x[1].Z01" +
                       "\n::/x[1].Z01\nstdin=/dev/null\n" + mdir +
                       "mcopy\n-i\n/images/b img\n::/x\\[1\\].Z01\n-\nstdin=/dev/null\n");
  EXPECT_EQ(Output(), "");
}

// After the copy the file must be in the root under its name (FAT ignores
// the case of letters); a directory of that name stops the copy before it.
TEST_F(FakeToolsTest, ACopyCountsWhenTheRootListsIt) {
  const std::string name = dir / "DISK.Z01";
  WriteFile(name, "the part");
  struct Case {
    const char* listing;  // what mdir prints, before and after
    bool ok;
    std::string message;
    bool copied;  // mcopy was started
  };
  const Case cases[] = {
      {"::/DISK.Z01\\n", true, "", true},
      {"::/A.TXT\\n::/disk.z01\\n", true, "", true},
      {"", false, "\nCopied " + name + ", but drive B: does not list it under that name\n", true},
      {"::/DISK.Z01X\\n::/XDISK.Z01\\n", false,
       "\nCopied " + name + ", but drive B: does not list it under that name\n", true},
      {"::/DISK.Z01/\\n", false,
       "\nCan't copy " + name + " to B:, a directory of that name is in the way\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    std::remove((dir / "log").c_str());
    Tool("mdir", std::string("printf '") + c.listing + "'");
    Tool("mcopy", "exit 0");
    const std::size_t before = Output().size();
    ScopedEnv path("PATH", dir / "bin");
    MtoolsInterpreter interpreter('B', "/images/b.img", console_);
    EXPECT_EQ(interpreter.Run(Copy(name)), c.ok);
    EXPECT_EQ(Output().substr(before), c.message);
    EXPECT_EQ(Log().find("mcopy\n") != std::string::npos, c.copied);
  }
}

TEST_F(FakeToolsTest, VerifyComparesTheCopyReadBackByteForByte) {
  WriteFile(dir / "DISK.Z01", "the part");
  Tool("mdir", "printf '::/DISK.Z01\\n'");
  struct Case {
    const char* read_back;  // what the copy on the diskette reads as
    bool ok;
    std::string message;
  };
  const std::string name = dir / "DISK.Z01";
  const Case cases[] = {
      {"printf 'the part'", true, ""},
      {"printf 'the parT'", false, "\nVerify failed: " + name + " differs on B:\n"},
      {"printf 'the par'", false, "\nVerify failed: " + name + " differs on B:\n"},
      {"printf 'the part!'", false, "\nVerify failed: " + name + " differs on B:\n"},
      {"exit 1", false, "\nCan't read " + name + " back from B:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_back);
    // The last argument "-" asks for the read back.
    Tool("mcopy", std::string("for last; do :; done\n[ \"$last\" = - ] || exit 0\n") + c.read_back);
    const std::size_t before = Output().size();
    ScopedEnv path("PATH", dir / "bin");
    MtoolsInterpreter interpreter('B', "/images/b.img", console_);
    EXPECT_EQ(interpreter.Run(Copy(name, true)), c.ok);
    EXPECT_EQ(Output().substr(before), c.message);
  }
  // The copy is read back from where it went, to standard output.
  EXPECT_NE(Log().find("mcopy\n-i\n/images/b.img\n::/DISK.Z01\n-\nstdin=/dev/null\n"),
            std::string::npos);
}

TEST_F(FakeToolsTest, WithoutMtoolsEveryCommandSaysSo) {
  mkdir((dir / "bin").c_str(), 0755);
  ScopedEnv path("PATH", dir / "bin");
  MtoolsInterpreter interpreter('B', "/images/b.img", console_);
  EXPECT_FALSE(interpreter.Run(Erase()));
  EXPECT_FALSE(interpreter.Run(Copy("DISK.Z01", true)));
  EXPECT_EQ(Output(),
            "\nmtools is not installed (can't run mdir)\n"
            "\nmtools is not installed (can't run mdir)\n");
}

// The COMSPEC interpreter: PROGRAM /c COMMANDLINE, waited for.
TEST_F(FakeToolsTest, ComspecGetsSlashCAndTheCommandLine) {
  Tool("shell", "exit 0");
  Tool("failing", "exit 1");
  ComspecInterpreter shell(dir / "bin/shell", console_);
  EXPECT_TRUE(shell.Run(Copy("DISK.Z01")));
  // DOS switches begin with "/": the line keeps a name as the user gave it.
  EXPECT_TRUE(shell.Run(Copy("-vx.Z01", true)));
  ComspecInterpreter failing(dir / "bin/failing", console_);
  EXPECT_FALSE(failing.Run(Erase()));
  EXPECT_EQ(LogWithoutStdin(),
            "shell\n/c\ncopy DISK.Z01 B:   /b\nshell\n/c\ncopy -vx.Z01 B: /v /b\n"
            "failing\n/c\ndel B:*.*\n");
  ComspecInterpreter missing(dir / "bin/none", console_);
  EXPECT_FALSE(missing.Run(Erase()));
  EXPECT_EQ(Output(), "\nCan't run the command interpreter " + dir / "bin/none" + "\n");
}

TEST_F(FakeToolsTest, TheChoiceFollowsComspecAndTheDriveBinding) {
  Tool("shell", "exit 0");
  Tool("mcopy", "exit 0");
  Tool("mdir", "printf '::/DISK.Z01\\na:/DISK.Z02\\n'");
  ScopedEnv path("PATH", dir / "bin");
  ScopedEnv drive_b("TRAKKEL_DRIVE_B", "/images/b.img");
  ScopedEnv drive_a("TRAKKEL_DRIVE_A", std::nullopt);
  {
    ScopedEnv comspec("COMSPEC", dir / "bin/shell");
    EXPECT_TRUE(MakeCommandInterpreter(1, console_)->Run(Copy("DISK.Z01")));
  }
  {
    ScopedEnv comspec("COMSPEC", "");
    EXPECT_TRUE(MakeCommandInterpreter(1, console_)->Run(Copy("DISK.Z01")));
    EXPECT_TRUE(MakeCommandInterpreter(0, console_)->Run(Copy("DISK.Z02")));
  }
  EXPECT_EQ(LogWithoutStdin(),
            "shell\n/c\ncopy DISK.Z01 B:   /b\n"
            "mdir\n-i\n/images/b.img\n-b\n::/\n"
            "mcopy\n-i\n/images/b.img\n-o\n./DISK.Z01\n::/DISK.Z01\n"
            "mdir\n-i\n/images/b.img\n-b\n::/\n"
            "mdir\n-b\na:/\nmcopy\n-o\n./DISK.Z02\na:/DISK.Z02\nmdir\n-b\na:/\n");
}

}  // namespace
}  // namespace trakkel
