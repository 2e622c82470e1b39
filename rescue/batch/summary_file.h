#pragma once
#include <string>
#include <vector>

#include "common/error.h"
#include "rescue/batch/batch.h"

namespace rescue {

// DIR/summary.csv as an earlier batch left it, so that a later one keeps
// its rows: none when there is no such file; refused (the whole message)
// when it can't be read or is no table a batch wrote (another header, a
// row of other cells). Columns are found by their heading, so a summary of
// an older batch, without the later columns, is read too.
common::Result<std::vector<BatchRow>> ReadSummary(const std::string& path);

}  // namespace rescue
