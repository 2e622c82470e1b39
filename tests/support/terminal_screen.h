#pragma once
#include <string>
#include <vector>

namespace testing_support {

// What a terminal shows after a program's output, to check a picture
// redrawn in place: the text a user sees, line by line, with the
// scrolled-off lines kept above the screen's rows.
struct TerminalScreen {
  std::vector<std::string> lines;  // trailing blanks left out
  int bells = 0;                   // BEL characters
  int wrapped = 0;                 // lines that ran past the last column
  // Control characters and escape sequences it doesn't know, as written.
  std::vector<std::string> unknown;

  // The lines joined, each ending in "\n".
  std::string Text() const;
};

// Plays `output`, as read from a terminal's master side, on a terminal of
// `columns` by `rows`: printable characters, CR, LF, BS, BEL, and the
// ECMA-48 cursor movements CUU, CUD, CUF, CUB (ESC [ n A/B/C/D) and EL
// (ESC [ K). As on common terminals, writing the last column leaves the
// cursor there and the next printable character wraps; the cursor can't
// go above the screen's top row.
TerminalScreen PlayOnTerminal(const std::string& output, int columns, int rows = 24);

}  // namespace testing_support
