#pragma once
#include "common/console.h"
#include "splitter/outcome.h"
#include "splitter/settings.h"

// Join mode: reads the part count from the info file of the set named after
// settings.inputname, creates settings.outputname_org and appends parts 0 to
// N-1 to it whole and in order, asking for the disk of each. Sets written by
// zelbrin and by trakkel join alike: both info files carry the count as
// their third word.
namespace splitter {

Outcome Join(Settings& settings, common::Console& console);

}  // namespace splitter
