/*
 * Replays captured output on a model of a terminal and returns the lines it leaves, with counts of
 * wraps and bells and a list of what it couldn't play. PlayOnTerminal walks the bytes, leaves
 * escape sequences to PlaySequence, and both move the cursor through Terminal. Lines that scroll
 * off the top are kept; the height only limits how far up the cursor can go. Done trims the lines
 * and has to come last.
 */
#include "tests/support/terminal_screen.h"

#include <algorithm>
#include <cctype>

namespace testing_support {
namespace {

// row_ counts from the first line of the output, not from the top of the visible window, and
// column_ stays between 0 and columns_ - 1.
class Terminal {
 public:
  Terminal(int columns, int rows) : columns_(columns), rows_(rows) {}

  void Put(char c) {
    // A character in the last column leaves the cursor there, and the wrap waits for the next one.
    // On 80 columns, 80 characters and "\r\n" make no wrap, while an 81st character counts as one.
    if (wrap_pending_) {
      wrap_pending_ = false;
      ++screen_.wrapped;
      column_ = 0;
      Down(1);
    }
    std::string& line = Line();
    // A line is stored only as far as it was written, so columns the cursor jumped over are filled
    // with spaces here.
    if (line.size() <= static_cast<std::size_t>(column_)) {
      line.resize(static_cast<std::size_t>(column_) + 1, ' ');
    }
    line[static_cast<std::size_t>(column_)] = c;
    if (column_ == columns_ - 1) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }
  void Return() {
    column_ = 0;
    wrap_pending_ = false;
  }
  void Down(int n) {
    row_ += n;
    wrap_pending_ = false;
    // Creates the row even if nothing is written on it, since Up works out the top of the window
    // from the number of lines.
    Line();
  }
  void Up(int n) {
    // With 30 lines and 24 rows the top is row 6, so moving up 40 from row 29 stops at 6.
    const int top = std::max(0, static_cast<int>(screen_.lines.size()) - rows_);
    row_ = std::max(top, row_ - n);
    wrap_pending_ = false;
  }
  void Right(int n) {
    column_ = std::min(columns_ - 1, column_ + n);
    wrap_pending_ = false;
  }
  void Left(int n) {
    column_ = std::max(0, column_ - n);
    wrap_pending_ = false;
  }
  void EraseToEnd() {
    std::string& line = Line();
    if (line.size() > static_cast<std::size_t>(column_)) {
      line.resize(static_cast<std::size_t>(column_));
    }
  }
  void Bell() { ++screen_.bells; }
  void Unknown(const std::string& what) { screen_.unknown.push_back(what); }

  TerminalScreen Done() {
    for (std::string& line : screen_.lines) {
      // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which clears the
      // whole line.
      line.erase(line.find_last_not_of(' ') + 1);
    }
    // The cursor's line, left empty at the end, is no line of output.
    while (!screen_.lines.empty() && screen_.lines.back().empty() &&
           static_cast<int>(screen_.lines.size()) - 1 >= row_) {
      // Empty lines above the cursor stay: "a\n\n" makes three rows with the cursor on the last,
      // and only that one goes.
      screen_.lines.pop_back();
    }
    return screen_;
  }

 private:
  std::string& Line() {
    if (screen_.lines.size() <= static_cast<std::size_t>(row_)) {
      screen_.lines.resize(static_cast<std::size_t>(row_) + 1);
    }
    return screen_.lines[static_cast<std::size_t>(row_)];
  }

  int columns_;
  int rows_;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  TerminalScreen screen_;
};

// Plays the control sequence that starts at output[at] (ESC), returns
// where the next character is.
std::size_t PlaySequence(const std::string& output, std::size_t at, Terminal& terminal) {
  std::size_t end = at + 1;
  if (end >= output.size() || output[end] != '[') {
    terminal.Unknown(output.substr(at, 2));
    // This may lie past the end of the output, which the caller's loop condition allows for.
    return end + 1;
  }
  ++end;
  int n = 0;
  bool has_n = false;
  while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end]))) {
    n = n * 10 + (output[end++] - '0');
    has_n = true;
  }
  if (end >= output.size()) {
    terminal.Unknown(output.substr(at));
    return end;
  }
  // A missing or zero count moves by one, as on a real terminal.
  const int count = has_n ? std::max(n, 1) : 1;
  switch (output[end]) {
    case 'A':
      terminal.Up(count);
      break;
    case 'B':
      terminal.Down(count);
      break;
    case 'C':
      terminal.Right(count);
      break;
    case 'D':
      terminal.Left(count);
      break;
    case 'K':
      if (has_n && n != 0) {
        terminal.Unknown(output.substr(at, end + 1 - at));
      } else {
        terminal.EraseToEnd();
      }
      break;
    default:
      terminal.Unknown(output.substr(at, end + 1 - at));
  }
  return end + 1;
}

}  // namespace

std::string TerminalScreen::Text() const {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TerminalScreen PlayOnTerminal(const std::string& output, int columns, int rows) {
  Terminal terminal(columns, rows);
  for (std::size_t at = 0; at < output.size();) {
    const char c = output[at];
    switch (c) {
      case '\033':
        at = PlaySequence(output, at, terminal);
        // PlaySequence has already returned the next position, so the increment below is skipped.
        continue;
      case '\r':
        terminal.Return();
        break;
      case '\n':
        // The column is kept, so only "\r\n" starts at the left edge; text after a bare "\n" goes
        // on below where it stopped.
        terminal.Down(1);
        break;
      case '\b':
        terminal.Left(1);
        break;
      case '\a':
        terminal.Bell();
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          terminal.Unknown(std::string(1, c));
        } else {
          terminal.Put(c);  // UTF-8 bytes too: a test's texts are ASCII
        }
    }
    ++at;
  }
  return terminal.Done();
}

}  // namespace testing_support
