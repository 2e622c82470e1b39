#pragma once
#include "common/console.h"
#include "common/outcome.h"
#include "files/settings.h"

// The three commands over every IMAGE of the command line, one after the
// other: an IMAGE that can't be read is told and the next one still done.
namespace files {

common::Outcome Run(const Settings& settings, common::Console& console);

}  // namespace files
