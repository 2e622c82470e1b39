#pragma once
#include <cstdint>

#include "common/console.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

// Split mode: cuts settings.inputname_org into a split set named after
// settings.outputname, one part of settings.disksize bytes per disk (the
// last one shorter), with the info file written first. The set is:
//
//   info file  "NUMBEROFDISKS = N "         disk 1
//   part 0     bytes 0 .. D-1               disk 1
//   part k     bytes k*D .. (k+1)*D-1       disk k+1
//   remainder  the last F mod D bytes, when there are any
//
// With settings.estimate it only prints how the file would be split.
namespace splitter {

Outcome Split(Settings& settings, common::Console& console);

// Prints the estimate from settings.filesize, numberofdisks,
// numberofdisksleft and disksize.
void Estimatesplit(const Settings& settings, common::Console& console);

// The number of parts of the split in `settings`: the full parts plus the
// remainder part, if any.
std::int64_t NumberOfParts(const Settings& settings);

}  // namespace splitter
