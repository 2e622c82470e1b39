/*
 * Checks the prompts against scripted input, comparing both the exact text printed and the input
 * left unread. The unread part matters because a disk prompt takes one character and a retry
 * question one word, so one answer's line end feeds the next prompt. OpenMember is driven with a
 * fake open that fails a set number of times, so no real files are needed.
 */
#include "splitter/prompts.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/test_console.h"

namespace splitter {
namespace {

using testing_support::TestConsole;

constexpr char kQuestion[] = "\n Can't open outputfile %s, enter R to retry, Q to quit:";

TEST(WaitForDiskTest, AsksAndTakesOneCharacter) {
  Settings settings;
  TestConsole test("ab\n");
  WaitForDisk(settings, test.console(), 3);
  EXPECT_EQ(test.Output(), "\n Please insert disk 3 and press return");
  // Only the "a" is taken; the rest of the line stays for the next reader.
  EXPECT_EQ(test.Unread(), "b\n");
}

TEST(WaitForDiskTest, SaysAndReadsNothingWithoutPrompts) {
  Settings settings;
  settings.prompt = false;
  TestConsole test("\n");
  WaitForDisk(settings, test.console(), 1);
  EXPECT_EQ(test.Output(), "");
  // The line end is still there, so the disabled prompt did not read at all.
  EXPECT_EQ(test.Unread(), "\n");
}

// One row: the input typed, the answer expected, the word that must end up in settings.key, and
// what must remain unread.
struct AnswerCase {
  std::string input;
  Answer answer;
  std::string key;
  std::string unread;
};

// A failing row shows as the input it was given, line ends visible.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  std::string shown;
  for (const char ch : c.input.substr(0, 24))
    shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  *os << "input \"" << shown << (c.input.size() > 24 ? "...\"" : "\"");
}

class AskRetryTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AskRetryTest, ReadsOneWordAndLeavesTheLineEnd) {
  Settings settings;
  TestConsole test(GetParam().input);
  EXPECT_EQ(AskRetry(settings, test.console(), kQuestion, "OUT.CHK"), GetParam().answer);
  EXPECT_EQ(test.Output(), "\n Can't open outputfile OUT.CHK, enter R to retry, Q to quit:");
  EXPECT_EQ(settings.key, GetParam().key);
  EXPECT_EQ(test.Unread(), GetParam().unread);
}

// The rows cover both letter cases, a longer word starting with q, a second word left on the line,
// blank lines before the answer, a word of 5000 characters kept whole, and input that ends without
// any word.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskRetryTest,
    ::testing::Values(AnswerCase{"R\n", Answer::kRetry, "R", "\n"},
                      AnswerCase{"r\n", Answer::kRetry, "r", "\n"},
                      AnswerCase{"Q\n", Answer::kQuit, "Q", "\n"},
                      AnswerCase{"quit\n", Answer::kQuit, "quit", "\n"},
                      AnswerCase{"yes please\n", Answer::kRetry, "yes", " please\n"},
                      // Return alone is no answer: the reading goes on to the next word.
                      AnswerCase{"\n\n  q\n", Answer::kQuit, "q", "\n"},
                      AnswerCase{std::string(5000, 'x') + "\n", Answer::kRetry,
                                 std::string(5000, 'x'), "\n"},
                      AnswerCase{"", Answer::kEndOfInput, "", ""},
                      AnswerCase{"\n \n", Answer::kEndOfInput, "", ""}));

// The "%s" inside the name must survive, which shows that the inserted name is not searched again.
TEST(AskRetryTest, PutsNamesWithPercentSignsInWhole) {
  Settings settings;
  TestConsole test("R");
  AskRetry(settings, test.console(), kQuestion, "100%s.CHK");
  EXPECT_EQ(test.Output(), "\n Can't open outputfile 100%s.CHK, enter R to retry, Q to quit:");
}

TEST(DiskToAskForTest, InfoFileAndPartZeroShareDiskOne) {
  EXPECT_EQ(DiskToAskFor(-1), 1);
  EXPECT_EQ(DiskToAskFor(0), 0);
  EXPECT_EQ(DiskToAskFor(1), 2);
  // A high index still maps to index + 1.
  EXPECT_EQ(DiskToAskFor(32766), 32767);
}

// Opens by a fake that fails a given number of times and records the names.
struct FailingOpen {
  // Failures still to come; it goes on falling below zero after the first success.
  int failures;
  std::vector<std::string> names;
  bool operator()(const std::string& name) {
    names.push_back(name);
    // The value before the decrement is compared: starting from 2, the calls return false, false,
    // then true.
    return failures-- <= 0;
  }
};

TEST(OpenMemberTest, RetryAnswerSatisfiesTheNextDiskPrompt) {
  Settings settings;
  // The first line end answers the first disk prompt; "R" and "r" are the retry answers, and the
  // line end after each satisfies the following prompt. "X" is left over.
  TestConsole test("\nR\nr\nX");
  FailingOpen open{2, {}};
  // The lambda holds a reference because std::function copies its callable, and names recorded in
  // a copy would be lost here.
  const Outcome outcome = OpenMember(settings, test.console(), "SET", 2, kQuestion,
                                     [&open](const std::string& n) { return open(n); });
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(open.names, (std::vector<std::string>{"SET.Z02", "SET.Z02", "SET.Z02"}));
  EXPECT_EQ(test.Output(),
            "\n Please insert disk 3 and press return"
            "\n Can't open outputfile SET.Z02, enter R to retry, Q to quit:"
            "\n Please insert disk 3 and press return"
            "\n Can't open outputfile SET.Z02, enter R to retry, Q to quit:"
            "\n Please insert disk 3 and press return");
  // The name of the last attempt stays in settings.varipath.
  EXPECT_EQ(settings.varipath, "SET.Z02");
  EXPECT_EQ(test.Unread(), "X");
}

TEST(OpenMemberTest, PartZeroIsRetriedWithoutAPrompt) {
  Settings settings;
  // With no disk prompt for part 0, "R" is the first thing read, and its line end is not consumed
  // by a prompt on the second attempt.
  TestConsole test("R\n");
  FailingOpen open{1, {}};
  EXPECT_TRUE(
      OpenMember(settings, test.console(), "SET", 0, kQuestion, [&open](const std::string& n) {
        return open(n);
      }).ok());
  EXPECT_EQ(test.Output(), "\n Can't open outputfile SET.ZLB, enter R to retry, Q to quit:");
}

TEST(OpenMemberTest, QuitAndTheEndOfInputBothQuit) {
  Settings settings;
  TestConsole quit("\nQ\n");
  // Far more failures than the three attempts made below, so only the user's answer or the end of
  // input can end the loop.
  FailingOpen never{1000, {}};
  auto open = [&never](const std::string& n) { return never(n); };
  Outcome outcome = OpenMember(settings, quit.console(), "SET", -1, kQuestion, open);
  EXPECT_EQ(outcome.status, common::kExitFailed) << "a quit ends the run";
  // A quit the user asked for carries no message, unlike the end of input below.
  EXPECT_EQ(outcome.message, "");

  // The second line end satisfies the second disk prompt, so the second retry question finds the
  // input at its end.
  TestConsole ended("\nR\n");
  outcome = OpenMember(settings, ended.console(), "SET", -1, kQuestion, open);
  EXPECT_EQ(outcome.status, common::kExitFailed) << "a quit ends the run";
  EXPECT_EQ(outcome.message, "\n No answer: end of input, quit\n");
  EXPECT_EQ(ended.Output(),
            "\n Please insert disk 1 and press return"
            "\n Can't open outputfile SET.CHK, enter R to retry, Q to quit:"
            "\n Please insert disk 1 and press return"
            "\n Can't open outputfile SET.CHK, enter R to retry, Q to quit:");
}

}  // namespace
}  // namespace splitter
