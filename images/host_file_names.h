#pragma once
#include <string>

// What this system's file names can't hold beyond what every system's
// refuse ('/' and NUL): on Windows \ : * ? " < > |, a name that ends in a
// dot or a blank (Windows drops them), and the names of its devices (CON,
// NUL, COM1, ..., with any extension). Nothing more on Linux.
namespace images {

// Whether a file name here can't hold `c` anywhere.
bool HostRefuses(char c);

// `stem`, to which an extension and a "-N" may be added, made a name this
// system holds as written: on Windows a trailing dot or blank becomes '_',
// and a device's name gets '_' after it ("CON_", "nul_.txt").
std::string HostHeld(std::string stem);

}  // namespace images
