#include "common/csv.h"

#include <gtest/gtest.h>

namespace common {
namespace {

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

}  // namespace
}  // namespace common
