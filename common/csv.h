#pragma once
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

}  // namespace common
