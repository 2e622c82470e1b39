/*
 * Turns cells into CSV text and back. CsvRow sends each cell through CsvCell, which adds the
 * apostrophe and then the quotes; ParseCsv undoes only the quotes, and CsvText takes the
 * apostrophe off. FormulaStart is shared by CsvCell and CsvText, so both go by the same set of
 * characters.
 */
#include "common/csv.h"

namespace common {
namespace {

bool FormulaStart(char c) { return std::string_view("=+-@\t\r").find(c) != std::string_view::npos; }

}  // namespace

std::string CsvCell(std::string_view text) {
  std::string cell;
  // This comes before the quoting test, so the apostrophe lands inside the quotes: "=a,b" becomes
  // "\"'=a,b\"".
  if (!text.empty() && FormulaStart(text.front())) {
    cell = "'";
  }
  cell += text;
  if (cell.find_first_of(",\"\r\n") == std::string::npos && !cell.starts_with(' ') &&
      !cell.ends_with(' ')) {
    return cell;
  }
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRow(const std::vector<std::string>& cells) {
  std::string row;
  for (std::size_t index = 0; index < cells.size(); ++index) {
    if (index > 0) row += ',';
    row += CsvCell(cells[index]);
  }
  return row + "\n";
}

std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text,
                                                              int& bad_line) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  int line = 1;
  std::size_t at = 0;
  bool cell_start = true;
  while (at < text.size()) {
    if (cell_start && text[at] == '"') {
      // A quoted cell runs to the quote that no other quote follows.
      const int quote_line = line;
      for (++at;; ++at) {
        if (at >= text.size()) {
          bad_line = quote_line;
          return std::nullopt;
        }
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            cell += '"';
            ++at;
            continue;
          }
          ++at;
          break;
        }
        // Line feeds inside quotes count too, so later errors name the line of the file.
        if (text[at] == '\n') ++line;
        cell += text[at];
      }
      if (at < text.size() && text[at] != ',' && text[at] != '\n') {
        bad_line = line;
        return std::nullopt;
      }
      // `at` now stands on the separator or at the end of the text; the next pass stores the cell.
      cell_start = false;
      continue;
    }
    cell_start = text[at] == ',' || text[at] == '\n';
    if (text[at] == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (text[at] == '\n') {
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      ++line;
    } else if (text[at] == '"') {
      bad_line = line;
      return std::nullopt;
    } else {
      cell += text[at];
    }
    ++at;
  }
  if (!row.empty() || !cell.empty()) {
    bad_line = line;
    return std::nullopt;
  }
  return rows;
}

std::string CsvText(std::string_view cell) {
  // The second character decides: "'+1" gives "+1", but "'Tis" stays whole.
  if (cell.size() >= 2 && cell.front() == '\'' && FormulaStart(cell[1])) {
    return std::string(cell.substr(1));
  }
  return std::string(cell);
}

}  // namespace common
