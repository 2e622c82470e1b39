#include "rescue/batch/batch.h"

#include <gtest/gtest.h>

namespace rescue {
namespace {

// A name with "é" (two bytes, one column) does not shift its row.
TEST(BatchTableTest, ColumnsAreAlignedByDisplayWidth) {
  const std::vector<BatchRow> rows = {{"Lettres été.img", true, "Lettres été", 3, 0, 0},
                                      {"Games.img", true, "Games", 12, 2, 1}};
  EXPECT_EQ(BatchTable(rows),
            "disk  image            volume       files  unread  damaged files  status\n"
            "   1  Lettres été.img  Lettres été      3       0              0\n"
            "   2  Games.img        Games           12       2              1\n");
}

}  // namespace
}  // namespace rescue
