#pragma once
#include "common/outcome.h"

namespace splitter {

// How a job ended. The message, when there is one, is printed once by the
// caller, after the job has closed its files.
using common::Outcome;

}  // namespace splitter
