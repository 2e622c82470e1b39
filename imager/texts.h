#pragma once
#include <string>

#include "common/console.h"

namespace trakkel {

// The usage text, with the inch mark in its /f line.
std::string UsageText();

// The information text (/a): the first part, a wait for one character, the
// second part.
void SI(common::Console& console);

}  // namespace trakkel
