// trakkel-rescue on a real terminal: the built program runs on a
// pseudo-terminal of a given width, its output played on a model of a
// terminal (tests/support/terminal_screen) to see what a user sees. On a
// terminal as wide as the picture, the picture is redrawn in place with
// the live line under it and ends as the log's picture; on a narrower one
// the run prints what it prints into a log; a batch rings the bell after
// each disk on a terminal, never into a pipe.
//
// The drives are image files; unread sectors come from a drive that ends
// early (a 720K image read with --force), resumed from a second drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/interactive_program.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_screen.h"
#include "tests/support/trakkel_run.h"

namespace {

using testing_support::InteractiveProgram;
using testing_support::PatternDisk;
using testing_support::PlayOnTerminal;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::TerminalScreen;
using testing_support::Transcript;
using testing_support::WithoutRescueTime;
using testing_support::WriteFile;

constexpr int kPipe = 0;  // no terminal: standard output is a pipe

// What a terminal does to the output: "\n" written is "\r\n" read. The
// result as a log's, without the time the reading took.
std::string WithoutReturns(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return WithoutRescueTime(text);
}

// What a log's output looks like on a terminal that redraws the picture:
// no line per cylinder, no line per pass, and the picture drawn where the
// lines were, without the blank line a log has before it.
std::string AsRedrawn(const std::string& log) {
  std::string screen;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    if (line.starts_with("cylinder ") || line.starts_with("Pass ")) continue;
    if (line.empty() && log.compare(at, 2, "0 ") == 0) continue;  // before the scale
    // A screen shows no blanks at the end of a line.
    screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return screen;
}

// The live lines a run drew: what follows each erase of the line, up to the
// end of the line; the empty ones (the picture's last redraw) left out.
std::vector<std::string> LiveLines(const std::string& output) {
  std::vector<std::string> lines;
  const std::string erase = "\033[K";
  for (std::size_t at = 0; (at = output.find(erase, at)) != std::string::npos;) {
    at += erase.size();
    const std::size_t end = output.find_first_of("\r\n\033", at);
    std::string line = output.substr(at, end - at);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// elapsed, pass, read, unread, to try, the estimate, the sector tried; two
// spaces apart, or one, or in short where that doesn't fit.
const std::regex kLiveLine(
    "(\\d+:)?\\d+:\\d\\d {1,2}pass ([123]) {1,2}read ([\\d,]+) {1,2}unread ([\\d,]+) {1,2}"
    "to try ([\\d,]+)( {1,2}(about )?(\\d+:)?\\d+:\\d\\d left)?"
    "( {1,2}c\\d\\d h[01] s\\d\\d(: try \\d+ of \\d+| try \\d+/\\d+))?");

int Count(const std::string& grouped) {
  std::string digits;
  for (const char c : grouped)
    if (c != ',') digits += c;
  return std::stoi(digits);
}

// Every live line has the fields of its shape, fits the picture's width,
// and counts the disk's 2,880 sectors, none read lost from one to the next.
void ExpectLiveLinesWellFormed(const std::vector<std::string>& lines) {
  int last_read = 0;
  for (const std::string& line : lines) {
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(line, fields, kLiveLine)) << "[" << line << "]";
    EXPECT_LE(line.size(), 80u) << line;
    const int read = Count(fields[3]);
    EXPECT_EQ(read + Count(fields[4]) + Count(fields[5]), 2880) << line;
    EXPECT_GE(read, last_read) << line;
    last_read = read;
    // Every line is drawn after a request: the estimate is there.
    EXPECT_TRUE(fields[6].matched) << line;
  }
}

// The model of a terminal the cases below judge by.
TEST(TerminalScreenTest, PlaysWhatATerminalShows) {
  struct Case {
    std::string output;
    int columns;
    std::string text;
    int wrapped;
    int rows = 24;
  };
  const Case cases[] = {
      // A line as wide as the terminal and its line end: no blank line.
      {"abcd\r\nef\r\n", 4, "abcd\nef\n", 0},
      {"abcdef\r\n", 4, "abcd\nef\n", 1},
      // Redrawn in place: up, back to the start, erase to the end.
      {"ab\r\ncd\r\n\r\n\033[3A\rxy\r\nz\r\n\033[Kw\r\n", 8, "xy\nzd\nw\n", 0},
      // Up no further than the screen's top row (3 rows here).
      {"1\r\n2\r\n3\r\n4\033[9A\rX", 8, "1\nX\n3\n4\n", 0, 3},
  };
  for (const Case& c : cases) {
    const TerminalScreen screen = PlayOnTerminal(c.output, c.columns, c.rows);
    EXPECT_EQ(screen.Text(), c.text) << c.output;
    EXPECT_EQ(screen.wrapped, c.wrapped) << c.output;
    EXPECT_EQ(screen.unknown, std::vector<std::string>{});
  }
  EXPECT_EQ(PlayOnTerminal("a\033[2Jb\a", 8).unknown, std::vector<std::string>{"\033[2J"});
  EXPECT_EQ(PlayOnTerminal("a\a\ab", 8).bells, 2);
}

class RescueTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = PatternDisk(3);
    WriteFile(dir_ / "disk.img", disk_);
    WriteFile(dir_ / "short.img", disk_.substr(0, 40 * 18432));
  }

  // `columns` 0: standard output a pipe. Every run in a folder of its own,
  // so that runs on a terminal and into a pipe start alike.
  RunOptions Options(int columns, const std::string& folder, const std::string& input = "") {
    std::filesystem::create_directories(dir_ / folder);
    RunOptions options;
    options.cwd = dir_ / folder;
    options.input = input;
    options.terminal_columns = columns;
    options.env["HOME"] = dir_.path();
    options.env["TRAKKEL_DRIVE_A"] = dir_ / "disk.img";
    options.env["TRAKKEL_DRIVE_B"] = dir_ / "short.img";
    return options;
  }

  RunResult Rescue(const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result = RunProgram(ProgramPath("trakkel-rescue"), args, options);
    // On a terminal, where the time is taken out of what the screen
    // shows: its line ends in "\r\n".
    if (options.terminal_columns == kPipe) result.out = WithoutRescueTime(result.out);
    return result;
  }

  // The damaged disk: B: ends at cylinder 40, A: reads the rest. The
  // outputs of both runs, in `folder`.
  std::pair<RunResult, RunResult> DamagedDisk(int columns, const std::string& folder) {
    RunResult first = Rescue({"--force", "-n", "B:", "out.img"}, Options(columns, folder));
    RunResult second = Rescue({"A:", "out.img"}, Options(columns, folder, "\n"));
    return {first, second};
  }

  TempDir dir_;
  std::string disk_;
};

// The picture redrawn in place ends as the log's picture; the screen has no
// line that wrapped and nothing the terminal doesn't know.
void ExpectRedrawnAsTheLog(const RunResult& terminal, const RunResult& log, int columns) {
  const TerminalScreen screen = PlayOnTerminal(terminal.out, columns);
  EXPECT_EQ(screen.unknown, std::vector<std::string>{});
  // The log as it would be drawn there: its long lines of text wrap alike.
  std::string redrawn_log;
  for (const char c : AsRedrawn(log.out)) redrawn_log += c == '\n' ? "\r\n" : std::string(1, c);
  const TerminalScreen expected = PlayOnTerminal(redrawn_log, columns);
  EXPECT_EQ(screen.wrapped, expected.wrapped) << screen.Text();
  EXPECT_EQ(WithoutRescueTime(screen.Text()), WithoutRescueTime(expected.Text())) << "log:\n"
                                                                                  << log.out;
  EXPECT_EQ(screen.bells, 0);
  EXPECT_EQ(terminal.out.find("cylinder "), std::string::npos);
  EXPECT_EQ(terminal.err, log.err);
  EXPECT_EQ(terminal.exit_code, log.exit_code);
}

TEST_F(RescueTerminalTest, AsWideAsThePictureItIsRedrawnInPlaceWithTheLiveLine) {
  const RunResult log = Rescue({"-n", "A:", "out.img"}, Options(kPipe, "log"));
  ASSERT_EQ(log.exit_code, 0) << Transcript(log);
  for (const int columns : {80, 132}) {
    SCOPED_TRACE(columns);
    const std::string folder = "tty" + std::to_string(columns);
    const RunResult terminal = Rescue({"-n", "A:", "out.img"}, Options(columns, folder));
    ExpectRedrawnAsTheLog(terminal, log, columns);
    EXPECT_TRUE(ReadFile(dir_ / (folder + "/out.img")) == disk_);
    // Up to the first row of the picture for each of 160 track sides and
    // the end.
    std::size_t redraws = 0;
    for (std::size_t at = 0; (at = terminal.out.find("\033[3A\r", at)) != std::string::npos; ++at)
      ++redraws;
    EXPECT_GE(redraws, 161u);
    const std::vector<std::string> lines = LiveLines(terminal.out);
    ASSERT_FALSE(lines.empty());
    ExpectLiveLinesWellFormed(lines);
    EXPECT_NE(lines.back().find("  pass 1  read 2,880  unread 0  to try 0  about 0:00 left"),
              std::string::npos)
        << lines.back();
  }
}

TEST_F(RescueTerminalTest, ADamagedDiskShowsEachPassTheSectorTriedAndEndsAsTheLog) {
  const auto [log_first, log_second] = DamagedDisk(kPipe, "log");
  ASSERT_EQ(log_first.exit_code, 1) << Transcript(log_first);
  ASSERT_EQ(log_second.exit_code, 0) << Transcript(log_second);
  const auto [first, second] = DamagedDisk(80, "tty");
  ExpectRedrawnAsTheLog(first, log_first, 80);
  ExpectRedrawnAsTheLog(second, log_second, 80);
  EXPECT_TRUE(ReadFile(dir_ / "tty/out.img") == disk_);

  const std::vector<std::string> lines = LiveLines(first.out);
  ExpectLiveLinesWellFormed(lines);
  ASSERT_FALSE(lines.empty());
  // The side c40 h0 failed as a whole, and its first sector alone: the
  // drive ended there.
  EXPECT_TRUE(
      lines.back().ends_with(" pass 2 read 1,440 unread 0 to try 1,440 0:00 left c40 h0 "
                             "s01 try 1/4"))
      << lines.back();

  const std::vector<std::string> resumed = LiveLines(second.out);
  ExpectLiveLinesWellFormed(resumed);
  const std::regex pass_2_try(".* pass 2 .* c40 h0 s01(: try 1 of 4| try 1/4)");
  const bool pass_2_tried =
      std::any_of(resumed.begin(), resumed.end(),
                  [&](const std::string& line) { return std::regex_match(line, pass_2_try); });
  EXPECT_TRUE(pass_2_tried) << resumed.back();
  ASSERT_FALSE(resumed.empty());
  EXPECT_NE(resumed.back().find("  pass 2  read 2,880  unread 0  to try 0  about 0:00 left"),
            std::string::npos)
      << resumed.back();
}

TEST_F(RescueTerminalTest, ADiskWithoutASectorEndsAtTheProbeAsTheLogDoes) {
  WriteFile(dir_ / "empty.img", "");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-n", "empty.img", "out.img"},
        std::vector<std::string>{"--force", "-n", "empty.img", "out.img"}}) {
    SCOPED_TRACE(args[0]);
    const std::string folder = args[0] == "--force" ? "forced" : "probe";
    RunOptions log_options = Options(kPipe, folder + "-log");
    RunOptions terminal_options = Options(80, folder + "-tty");
    WriteFile(dir_ / (folder + "-log/empty.img"), "");
    WriteFile(dir_ / (folder + "-tty/empty.img"), "");
    const RunResult log = Rescue(args, log_options);
    EXPECT_EQ(log.exit_code, 1) << Transcript(log);
    const RunResult terminal = Rescue(args, terminal_options);
    ExpectRedrawnAsTheLog(terminal, log, 80);
    ExpectLiveLinesWellFormed(LiveLines(terminal.out));
  }
}

TEST_F(RescueTerminalTest, NarrowerThanThePictureItPrintsWhatALogHas) {
  const RunResult good_log = Rescue({"-n", "A:", "out.img"}, Options(kPipe, "good-log"));
  const auto [log_first, log_second] = DamagedDisk(kPipe, "log");
  for (const int columns : {79, 50}) {
    SCOPED_TRACE(columns);
    const std::string folder = "tty" + std::to_string(columns);
    const RunResult good = Rescue({"-n", "A:", "out.img"}, Options(columns, folder + "-good"));
    EXPECT_EQ(WithoutReturns(good.out), good_log.out);
    const auto [first, second] = DamagedDisk(columns, folder);
    EXPECT_EQ(WithoutReturns(first.out), log_first.out);
    EXPECT_EQ(first.err, log_first.err);
    EXPECT_EQ(WithoutReturns(second.out), log_second.out);
    for (const RunResult* run : {&good, &first, &second}) {
      const TerminalScreen screen = PlayOnTerminal(run->out, columns);
      EXPECT_EQ(screen.unknown, std::vector<std::string>{});
      EXPECT_EQ(screen.bells, 0);
    }
  }
}

// A batch of two disks, each Return typed at its prompt, the input ended
// at the third: what it wrote.
RunResult BatchOfTwo(const std::string& drive, const RunOptions& options) {
  InteractiveProgram program(ProgramPath("trakkel-rescue"), {"--batch=box", "A:"}, options);
  EXPECT_TRUE(program.WaitFor("Insert disk 1 in drive A:"));
  EXPECT_TRUE(program.Send("\n"));
  EXPECT_TRUE(program.WaitFor("Insert disk 2 in drive A:"));
  WriteFile(drive + ".tmp", PatternDisk(7));
  std::filesystem::rename(drive + ".tmp", drive);
  EXPECT_TRUE(program.Send("\n"));
  EXPECT_TRUE(program.WaitFor("Insert disk 3 in drive A:"));
  return program.Finish();
}

TEST_F(RescueTerminalTest, ABatchRingsTheBellAfterEachDiskOnATerminalOnly) {
  struct Case {
    int columns;
    int bells;
  };
  RunResult log;  // the batch into a pipe, the first case
  for (const Case& c : {Case{kPipe, 0}, Case{80, 2}, Case{50, 2}}) {
    SCOPED_TRACE(c.columns);
    const std::string folder = "batch" + std::to_string(c.columns);
    RunOptions options = Options(c.columns, folder);
    const std::string drive = dir_ / (folder + "/drive.img");
    WriteFile(drive, disk_);
    options.env["TRAKKEL_DRIVE_A"] = drive;
    RunResult result = BatchOfTwo(drive, options);
    if (c.columns == kPipe) result.out = WithoutRescueTime(result.out);
    EXPECT_EQ(result.exit_code, 0) << Transcript(result);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\a'), c.bells) << result.out;
    if (c.columns == kPipe) {
      log = result;
      continue;
    }
    // Each disk's bell, after its end and before the next prompt.
    for (const int disk : {2, 3}) {
      const std::size_t prompt = result.out.find("Insert disk " + std::to_string(disk));
      const std::size_t bell = result.out.rfind('\a', prompt);
      ASSERT_NE(bell, std::string::npos) << disk;
      EXPECT_LT(result.out.rfind("every sector.", prompt), bell) << disk;
      if (disk == 3) {
        EXPECT_GT(bell, result.out.find("Insert disk 2"));
      }
    }
    // Else the screen is the log's, the picture redrawn where it fits.
    std::string without_bells = result.out;
    std::erase(without_bells, '\a');
    if (c.columns < 80) {
      EXPECT_EQ(WithoutReturns(without_bells), log.out);
    } else {
      ExpectRedrawnAsTheLog(RunResult{without_bells, result.err, result.exit_code}, log, c.columns);
    }
  }
}

TEST_F(RescueTerminalTest, ABatchWhoseOutputIsAFileRingsNoBell) {
  const RunResult result = RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" --batch=box A: > out.txt", ProgramPath("trakkel-rescue")},
      Options(kPipe, "file", "\n"));
  EXPECT_EQ(result.exit_code, 0) << Transcript(result);
  const std::string out = ReadFile(dir_ / "file/out.txt");
  EXPECT_NE(out.find("No HFS volume: image box/DISK001.img"), std::string::npos) << out;
  EXPECT_EQ(out.find('\a'), std::string::npos) << out;
}

}  // namespace
