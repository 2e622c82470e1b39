#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tables the programs write for spreadsheets (a batch's summary.csv,
// the manifest of files taken out of an image): comma-separated cells as
// RFC 4180 quotes them, one row a line, made safe to open:
//
// - a cell that holds a comma, a double quote, a carriage return or a line
//   feed, or begins or ends with a space, stands between double quotes,
//   each double quote in it doubled;
// - a cell that begins with '=', '+', '-', '@', a tab or a carriage return
//   gets an apostrophe before it, so that no spreadsheet takes what a disk
//   named it for a formula ("=cmd|' /C calc'!A0" is the text
//   "'=cmd|' /C calc'!A0").
namespace common {

std::string CsvCell(std::string_view text);
// The cells, each by CsvCell, joined by commas, and "\n".
std::string CsvRow(const std::vector<std::string>& cells);

// A table these programs wrote, read back: its rows of cells as they
// stand in the file, quotes undone (a cell CsvCell made safe keeps its
// apostrophe: CsvCell leaves it as it is, so a row read and written again
// is the same text). nullopt for a text no CsvRow makes: a quote not
// closed, text after a closing quote, or no line feed at its end; then
// `bad_line` is the line (from 1) where it went wrong.
std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text, int& bad_line);
// The text CsvCell was given for a cell read back: the apostrophe it put
// before a formula's first character taken off.
std::string CsvText(std::string_view cell);

}  // namespace common
