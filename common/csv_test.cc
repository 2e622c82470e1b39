/*
 * Pins down the CSV text cell by cell, then as whole tables. Writing is compared with literal
 * text; reading is checked by a round trip and by malformed texts whose line numbers must match.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// The carriage return case needs both protections, the apostrophe and the quotes, while "a=b"
// needs neither because only the first character counts.
TEST(CsvTest, CellsAreQuotedAndKeptFromFormulas) {
  const struct {
    std::string text, cell;
  } cases[] = {
      {"Games", "Games"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {" padded", "\" padded\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\"'\rReturn\""},
      {"=a,b", "\"'=a,b\""},
      {"a=b", "a=b"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
}

TEST(CsvTest, ARowJoinsItsCells) { EXPECT_EQ(CsvRow({"1", "=x", "", "a,b"}), "1,'=x,,\"a,b\"\n"); }

// A table read back is the table written: rows, quotes, apostrophes and
// all; CsvText gives back what CsvCell was given.
TEST(CsvTest, ATableReadBackIsWrittenAgainAsItWas) {
  const std::vector<std::vector<std::string>> texts = {
      {"disk", "image"}, {"1", "=x", "", "a,b"}, {"say \"hi\"", "two\nlines", " padded", "\rR"}};
  std::string table;
  for (const auto& row : texts) table += CsvRow(row);
  int bad_line = 0;
  const auto rows = ParseCsv(table, bad_line);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), texts.size());
  std::string again;
  for (std::size_t r = 0; r < rows->size(); ++r) {
    // The parsed cells still carry their apostrophes. "'=x" no longer begins with a formula
    // character, so writing it again adds no second one.
    again += CsvRow((*rows)[r]);
    ASSERT_EQ((*rows)[r].size(), texts[r].size());
    for (std::size_t c = 0; c < texts[r].size(); ++c) EXPECT_EQ(CsvText((*rows)[r][c]), texts[r][c]);
  }
  EXPECT_EQ(again, table);
}

// The cases are an unclosed quote, text after a closing quote, a missing last line feed and a
// quote inside a plain cell.
TEST(CsvTest, ATextNoRowMakesIsRefusedWithItsLine) {
  const struct {
    std::string text;
    int line;
  } cases[] = {{"a,b\n\"open\n", 2}, {"a\n\"x\"y\n", 2}, {"a\nb", 2}, {"a\"b\n", 1}};
  for (const auto& c : cases) {
    int bad_line = 0;
    EXPECT_FALSE(ParseCsv(c.text, bad_line)) << c.text;
    EXPECT_EQ(bad_line, c.line) << c.text;
  }
  // Empty text is a table of no rows, not an error.
  int bad_line = 0;
  EXPECT_EQ(ParseCsv("", bad_line)->size(), 0u);
}

}  // namespace
}  // namespace common
