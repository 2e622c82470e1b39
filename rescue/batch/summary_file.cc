/*
 * Turns the text of a batch's summary back into BatchRow values, in the order of its lines.
 * ReadSummary looks at the file itself first, then parses the whole text, matches the first row
 * against the headings BatchCsv writes, and passes each later row to RowOf with a map from heading
 * to position. One bad heading, row or cell refuses the whole file with a line number, so a caller
 * gets no partial list.
 */
#include "rescue/batch/summary_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "common/csv.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// A summary is a few lines a disk: anything larger is no summary of ours.
constexpr std::size_t kLargestSummary = 16 << 20;

// Nine digits at most: 999999999 still fits an int, so std::stoi can't throw. An empty cell, a
// sign or a blank gives nullopt.
std::optional<int> Count(const std::string& cell) {
  if (cell.empty() || cell.size() > 9 || cell.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(cell);
}

// One row by the columns of its header; nullopt when a cell is not what
// the batch writes there.
std::optional<BatchRow> RowOf(const std::vector<std::string>& cells,
                              const std::map<std::string, std::size_t>& columns) {
  // ReadSummary lets each heading into columns once, so equal sizes mean that every position
  // looked up below lies within cells.
  if (cells.size() != columns.size()) return std::nullopt;
  // A column the header lacks reads as an empty cell: a row of an older summary gets an empty
  // status.
  const auto cell = [&](const char* name) {
    const auto found = columns.find(name);
    return found == columns.end() ? std::string() : common::CsvText(cells[found->second]);
  };
  BatchRow row;
  row.image = cell("image");
  row.volume = cell("volume");
  row.status = cell("status");
  row.files_folder = cell("files_in");
  // An empty files cell marks a disk without an HFS volume; its damaged_files cell is then not
  // looked at.
  row.hfs = !cell("files").empty();
  const std::optional<int> unread = Count(cell("unread_sectors"));
  // The disk's number has to be a count, but it isn't kept in the row.
  if (!unread || !Count(cell("disk"))) return std::nullopt;
  row.unread = *unread;
  if (row.hfs) {
    const std::optional<int> files = Count(cell("files"));
    const std::optional<int> damaged = Count(cell("damaged_files"));
    if (!files || !damaged) return std::nullopt;
    row.files = *files;
    row.damaged = *damaged;
  }
  return row;
}

}  // namespace

common::Result<std::vector<BatchRow>> ReadSummary(const std::string& path) {
  struct stat info;
  // lstat doesn't follow a symbolic link, so a link is refused below as no regular file.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::vector<BatchRow>{};
    return common::Error{CantOpen(path, std::strerror(errno)), errno};
  }
  if (!S_ISREG(info.st_mode)) return common::Error{NotARegularFile(path)};
  if (static_cast<std::size_t>(info.st_size) > kLargestSummary) {
    return common::Error{NotASummary(path, 1)};
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) return common::Error{CantOpen(path, std::strerror(errno))};
  int bad_line = 0;
  const auto table = common::ParseCsv(text.str(), bad_line);
  if (!table) return common::Error{NotASummary(path, bad_line)};
  if (table->empty()) return std::vector<BatchRow>{};
  // The columns a batch writes, the later ones optional.
  std::map<std::string, std::size_t> columns;
  const std::vector<std::string>& header = table->front();
  // The accepted headings come from BatchCsv itself, so no second list has to be kept in step with
  // it.
  const std::vector<std::string> known = common::ParseCsv(BatchCsv({}, true), bad_line)->front();
  for (std::size_t c = 0; c < header.size(); ++c) {
    // emplace fails on a heading seen before: a repeated column is refused just as an unknown one
    // is.
    if (std::find(known.begin(), known.end(), header[c]) == known.end() ||
        !columns.emplace(header[c], c).second) {
      return common::Error{NotASummary(path, 1)};
    }
  }
  for (const char* needed :
       {"disk", "image", "volume", "files", "unread_sectors", "damaged_files"}) {
    if (!columns.contains(needed)) return common::Error{NotASummary(path, 1)};
  }
  std::vector<BatchRow> rows;
  for (std::size_t r = 1; r < table->size(); ++r) {
    const std::optional<BatchRow> row = RowOf((*table)[r], columns);
    // Lines are counted from the table's rows: no cell of ours holds a line feed.
    if (!row) return common::Error{NotASummary(path, static_cast<int>(r + 1))};
    rows.push_back(*row);
  }
  return rows;
}

}  // namespace rescue
