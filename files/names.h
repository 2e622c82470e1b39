#pragma once
#include <string>
#include <string_view>

// The one reversible mapping of a Mac name (Mac Roman bytes) to a file
// name safe on every system we write to: each byte its Mac Roman character
// in UTF-8, except control bytes, 0x7F and / \ : * ? " < > | % written as
// %XX (the byte's two upper-case hex digits); a final space or '.' as %20
// or %2E; a leading "._" as "%2E_" (no Mac file poses as a sidecar); "."
// and ".." with their dots escaped; a reserved Windows name (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, before any '.', in any case) with its first
// byte escaped. Since '%' is always escaped, no two names map alike.
//
// A name longer than `max_bytes` in UTF-8 is cut at a character and ends
// in '~' and 8 hex digits of its raw bytes' SHA-256 (the manifest keeps the
// name on the volume).
namespace files {

inline constexpr std::size_t kMaxFileNameBytes = 255;

std::string HostName(std::string_view mac_roman, std::size_t max_bytes = kMaxFileNameBytes);

}  // namespace files
