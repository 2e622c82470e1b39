/*
 * Runs the copy step against a scripted console and a fake interpreter, with no diskette or child
 * process involved. ReadInto makes the settings a finished read would leave, each test adjusts
 * them, and CopyParts then writes its prompts and hands its commands to the fake. Prompts, reads
 * and commands all land in one transcript, so a step in the wrong order fails a test just as a
 * wrong text does. The list CopyParts returns is checked on its own, since a failed command leaves
 * no other mark in the transcript.
 */
#include "imager/copy_parts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_console.h"

namespace trakkel {
namespace {

using testing_support::TestConsole;

// The console of one copy step as a single transcript: the texts written
// (as they reach the console, so a missing flush shows), "[wait]" for every
// character read from the user, and "<command line>" for every command the
// interpreter runs.
TestConsole Transcript(std::string input) { return TestConsole(std::move(input), true); }

// Records every command into the transcript, with its fields, and fails
// the commands whose text is listed.
class FakeInterpreter : public CommandInterpreter {
 public:
  // Only a reference is kept, so the TestConsole has to outlive the interpreter; the tests declare
  // it first for that reason.
  explicit FakeInterpreter(TestConsole& transcript) : transcript_(transcript) {}

  // The command is noted and stored before its result is decided, so one that is made to fail
  // still shows up in the transcript and in `commands`.
  bool Run(const DosCommand& command) override {
    transcript_.Note("<" + command.text + ">");
    commands.push_back(command);
    // The whole text has to match, blanks included. One entry fails every command with that text:
    // "del B:*.*" fails the erase of each diskette in drive B:.
    for (const std::string& text : failing) {
      if (text == command.text) return false;
    }
    return true;
  }

  std::vector<std::string> failing;
  std::vector<DosCommand> commands;

 private:
  TestConsole& transcript_;
};

// Expected when the copy drive is also the drive that was read, because the source disk is still
// in it. The text has A: built in, so the case for B: spells out its own.
const std::string kEject =
    "Please eject disk and insert destination disk in drive A:\nHit Return when ready\n";
// Expected for the first diskette when the copy drive is not the drive that was read.
const std::string kInsert = "Please insert disk and hit Return\n";
const std::string kNext = "Please insert next disk and hit Return\n";
const std::string kErase = "Files on this disk will be deleted...\n";
const std::string kInfo = "Copying info file...\n";
const std::string kPlain = "Copying without verify...\n";
const std::string kVerify = "Copying with verify...\n";

// Settings after a complete read of drive `drive` into `nod` parts of DISK.
Settings ReadInto(int nod, int drive, int copydrive) {
  Settings settings;
  settings.drive = drive;
  settings.copy = true;
  settings.copydrive = copydrive;
  settings.destfile = "DISK";
  settings.nod = nod;
  // The index of the last part, as parts count from 0: three parts give 2, the part named
  // DISK.Z02.
  settings.diskcount = nod - 1;
  // Makefilename returns varipath untouched when nod is 1, so the name of an unsplit image has to
  // be there beforehand. With more parts the names come from destfile instead.
  if (nod == 1) settings.varipath = "DISK.RAW";
  return settings;
}

struct StepCase {
  // Becomes the end of the gtest name through the lambda below, so it has to be unique in the
  // suite and hold only letters, digits or underscores.
  const char* name;
  int nod;
  int drive;
  int copydrive;
  // The transcripts fix the meaning: 0 erases nothing, 1 erases every diskette before its copies,
  // 2 spares the last one. Three parts under mode 2 therefore give two del commands, and a single
  // part gives none.
  int erasemode;
  // Turns "A:   /b" into "A: /v /b" for the parts. The info file's command has neither switch in
  // both settings.
  bool vcopydisk;
  std::string expected;
};

// gtest finds this by argument-dependent lookup and prints the case's name on a failure; otherwise
// it would dump the bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class CopyStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(CopyStepTest, PromptsMessagesAndCommandsInOrder) {
  const StepCase& c = GetParam();
  Settings settings = ReadInto(c.nod, c.drive, c.copydrive);
  settings.erasemode = c.erasemode;
  settings.vcopydisk = c.vcopydisk;
  // Ten answers are more than any case asks for (three at most), so none of them runs into the end
  // of the input.
  TestConsole transcript = Transcript(std::string(10, '\n'));
  FakeInterpreter interpreter(transcript);
  EXPECT_TRUE(CopyParts(settings, transcript.console(), interpreter).empty());
  EXPECT_EQ(transcript.Output(), c.expected);
}

// The info file shares the first diskette with part 0, so three parts mean three waits but four
// copies. An erase comes after the wait and before the first copy, when the new diskette is in the
// drive.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, CopyStepTest,
    ::testing::Values(
        StepCase{"SameDriveAsRead", 3, 0, 0, 0, false,
                 kEject + "[wait]" + kInfo + "<copy DISK.CHK A:>" + kPlain +
                     "<copy DISK.ZLB A:   /b>" + kNext + "[wait]" + kPlain +
                     "<copy DISK.Z01 A:   /b>" + kNext + "[wait]" + kPlain +
                     "<copy DISK.Z02 A:   /b>"},
        StepCase{"OtherDrive", 3, 0, 1, 0, false,
                 kInsert + "[wait]" + kInfo + "<copy DISK.CHK B:>" + kPlain +
                     "<copy DISK.ZLB B:   /b>" + kNext + "[wait]" + kPlain +
                     "<copy DISK.Z01 B:   /b>" + kNext + "[wait]" + kPlain +
                     "<copy DISK.Z02 B:   /b>"},
        // The eject prompt names the copy drive, B: here.
        StepCase{"SameDriveB", 2, 1, 1, 0, false,
                 "Please eject disk and insert destination disk in drive B:\n"
                 "Hit Return when ready\n[wait]" +
                     kInfo + "<copy DISK.CHK B:>" + kPlain + "<copy DISK.ZLB B:   /b>" + kNext +
                     "[wait]" + kPlain + "<copy DISK.Z01 B:   /b>"},
        StepCase{"EraseEvery", 3, 0, 1, 1, false,
                 kInsert + "[wait]" + kErase + "<del B:*.*>" + kInfo + "<copy DISK.CHK B:>" +
                     kPlain + "<copy DISK.ZLB B:   /b>" + kNext + "[wait]" + kErase +
                     "<del B:*.*>" + kPlain + "<copy DISK.Z01 B:   /b>" + kNext + "[wait]" +
                     kErase + "<del B:*.*>" + kPlain + "<copy DISK.Z02 B:   /b>"},
        StepCase{"EraseAllButLast", 3, 0, 1, 2, false,
                 kInsert + "[wait]" + kErase + "<del B:*.*>" + kInfo + "<copy DISK.CHK B:>" +
                     kPlain + "<copy DISK.ZLB B:   /b>" + kNext + "[wait]" + kErase +
                     "<del B:*.*>" + kPlain + "<copy DISK.Z01 B:   /b>" + kNext + "[wait]" +
                     kPlain + "<copy DISK.Z02 B:   /b>"},
        StepCase{"Verify", 2, 0, 0, 0, true,
                 kEject + "[wait]" + kInfo + "<copy DISK.CHK A:>" + kVerify +
                     "<copy DISK.ZLB A: /v /b>" + kNext + "[wait]" + kVerify +
                     "<copy DISK.Z01 A: /v /b>"},
        // One part: no info file; the image file itself is the part, and
        // with /dl its only diskette, the last, is not erased.
        StepCase{"OnePart", 1, 0, 1, 0, false,
                 kInsert + "[wait]" + kPlain + "<copy DISK.RAW B:   /b>"},
        StepCase{"OnePartEraseAllButLast", 1, 0, 1, 2, true,
                 kInsert + "[wait]" + kVerify + "<copy DISK.RAW B: /v /b>"},
        StepCase{"OnePartEraseEvery", 1, 0, 0, 1, false,
                 kEject + "[wait]" + kErase + "<del A:*.*>" + kPlain + "<copy DISK.RAW A:   /b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the fields beside the text, because an interpreter may act on them alone. Two parts with
// erasing make five commands: del, info file and part 0 for the first diskette, del and part 1 for
// the second.
TEST(CopyStep, CommandsCarryWhatTheyAskFor) {
  Settings settings = ReadInto(2, 0, 1);
  settings.erasemode = 1;
  settings.vcopydisk = true;
  settings.destfile = "/images/DISK";
  TestConsole transcript = Transcript("\n\n");
  FakeInterpreter interpreter(transcript);
  CopyParts(settings, transcript.console(), interpreter);
  const std::vector<DosCommand>& commands = interpreter.commands;
  // An assertion that stops the test, as the loop below indexes `commands` by the expected count.
  ASSERT_EQ(commands.size(), 5u);
  using Kind = DosCommand::Kind;
  struct Expected {
    Kind kind;
    std::string text;
    std::string file;
    bool verify;
  };
  // The info file expects verify false although vcopydisk is set: the field has to agree with the
  // text, which has no "/v".
  const std::vector<Expected> expected = {
      {Kind::kErase, "del B:*.*", "", false},
      {Kind::kCopy, "copy /images/DISK.CHK B:", "/images/DISK.CHK", false},
      {Kind::kCopy, "copy /images/DISK.ZLB B: /v /b", "/images/DISK.ZLB", true},
      {Kind::kErase, "del B:*.*", "", false},
      {Kind::kCopy, "copy /images/DISK.Z01 B: /v /b", "/images/DISK.Z01", true},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(commands[i].kind, expected[i].kind);
    EXPECT_EQ(commands[i].text, expected[i].text);
    EXPECT_EQ(commands[i].file, expected[i].file);
    EXPECT_EQ(commands[i].verify, expected[i].verify);
    EXPECT_EQ(commands[i].drive_letter, 'B');
  }
}

TEST(CopyStep, NamesOfAnyLengthGoIntoTheCommandLineWhole) {
  Settings settings = ReadInto(2, 0, 0);
  settings.destfile = std::string(300, 'n');
  TestConsole transcript = Transcript("\n\n");
  FakeInterpreter interpreter(transcript);
  CopyParts(settings, transcript.console(), interpreter);
  // Nothing is erased here, so the commands are info file, part 0 and part 1, and index 2 is the
  // .Z01 copy. Its text is 5 + 300 + 4 + 8 = 317 characters long.
  ASSERT_EQ(interpreter.commands.size(), 3u);
  EXPECT_EQ(interpreter.commands[2].text, "copy " + std::string(300, 'n') + ".Z01 A:   /b");
}

TEST(CopyStep, FailedCommandsAreListedAndTheStepGoesOn) {
  Settings settings = ReadInto(3, 0, 1);
  settings.erasemode = 1;
  TestConsole transcript = Transcript("\n\n\n");
  FakeInterpreter interpreter(transcript);
  // Listed out of copying order on purpose of the check: the result follows the order of the
  // copies. The failing del adds no name, since only files are reported, and does not hold back
  // the copies after it.
  interpreter.failing = {"copy DISK.CHK B:", "copy DISK.Z01 B:   /b", "del B:*.*"};
  EXPECT_EQ(CopyParts(settings, transcript.console(), interpreter),
            (std::vector<std::string>{"DISK.CHK", "DISK.Z01"}));
  // Every diskette still gets its prompt and all its commands.
  EXPECT_EQ(transcript.Output(), kInsert + "[wait]" + kErase + "<del B:*.*>" + kInfo +
                                     "<copy DISK.CHK B:>" + kPlain + "<copy DISK.ZLB B:   /b>" +
                                     kNext + "[wait]" + kErase + "<del B:*.*>" + kPlain +
                                     "<copy DISK.Z01 B:   /b>" + kNext + "[wait]" + kErase +
                                     "<del B:*.*>" + kPlain + "<copy DISK.Z02 B:   /b>");
}

// The input ends at one of the prompts: nothing after it is erased or
// copied, and every file from that diskette on is listed as not copied.
struct EndCase {
  const char* name;
  int nod;
  // Each newline answers one prompt, so "\n" completes the first diskette and the read at the
  // second prompt meets the end.
  std::string input;  // the answers before the end
  std::string expected;
  std::vector<std::string> not_copied;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndOfInputTest : public ::testing::TestWithParam<EndCase> {};

const std::string kStopped = "\nNo answer: end of input, copying stopped\n";

TEST_P(EndOfInputTest, EndsTheStepAtThatPrompt) {
  const EndCase& c = GetParam();
  Settings settings = ReadInto(c.nod, 0, 1);
  // With erasing on, a step that went on after the end would show a further del in the transcript.
  settings.erasemode = 1;
  TestConsole transcript = Transcript(c.input);
  FakeInterpreter interpreter(transcript);
  // A failure before the end has to stay in the result. In AtTheLastPrompt part 0 fails, part 1
  // succeeds and part 2 is never reached, which leaves DISK.ZLB and DISK.Z02.
  interpreter.failing = {"copy DISK.ZLB B:   /b"};
  const std::vector<std::string> failed = CopyParts(settings, transcript.console(), interpreter);
  EXPECT_EQ(transcript.Output(), c.expected);
  EXPECT_EQ(failed, c.not_copied);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, EndOfInputTest,
    ::testing::Values(
        EndCase{"AtTheFirstPrompt",
                3,
                "",
                kInsert + "[wait]" + kStopped,
                {"DISK.CHK", "DISK.ZLB", "DISK.Z01", "DISK.Z02"}},
        EndCase{"AtTheFirstPromptOfOnePart", 1, "", kInsert + "[wait]" + kStopped, {"DISK.RAW"}},
        // The part that failed before the end is listed first, in order.
        EndCase{"AtTheSecondPrompt",
                3,
                "\n",
                kInsert + "[wait]" + kErase + "<del B:*.*>" + kInfo + "<copy DISK.CHK B:>" +
                    kPlain + "<copy DISK.ZLB B:   /b>" + kNext + "[wait]" + kStopped,
                {"DISK.ZLB", "DISK.Z01", "DISK.Z02"}},
        EndCase{"AtTheLastPrompt",
                3,
                "\n\n",
                kInsert + "[wait]" + kErase + "<del B:*.*>" + kInfo + "<copy DISK.CHK B:>" +
                    kPlain + "<copy DISK.ZLB B:   /b>" + kNext + "[wait]" + kErase + "<del B:*.*>" +
                    kPlain + "<copy DISK.Z01 B:   /b>" + kNext + "[wait]" + kStopped,
                {"DISK.ZLB", "DISK.Z02"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An interpreter that can't carry some names.
class PickyInterpreter : public CommandInterpreter {
 public:
  // Needed only because Run is pure virtual: CheckCopyNames takes a const interpreter and can't
  // call it.
  bool Run(const DosCommand&) override { return true; }
  std::string NameProblem(const std::string& file) const override {
    return file.find('~') == std::string::npos ? "" : "can't have a tilde";
  }
};

TEST(CopyStep, RefusesTheFirstNameTheInterpreterCantCarry) {
  TestConsole transcript = Transcript("");
  PickyInterpreter picky;
  EXPECT_TRUE(CheckCopyNames({"DISK.CHK", "DISK.ZLB"}, picky).ok());
  // Both names hold a tilde, yet the message names just the first. It is the interpreter's answer
  // set into "Image file NAME ...".
  const common::Outcome refused = CheckCopyNames({"~D.CHK", "~D.ZLB"}, picky);
  EXPECT_EQ(refused.status, common::kExitFailed);
  EXPECT_EQ(refused.message, "\nImage file ~D.CHK can't have a tilde, refusing to use it\n");
  EXPECT_EQ(transcript.Output(), "") << "told by the run's top, not here";
  // A DOS interpreter judges names itself.
  FakeInterpreter dos(transcript);
  EXPECT_EQ(dos.NameProblem("~D.CHK"), "");
}

}  // namespace
}  // namespace trakkel
