#pragma once
#include <string>
#include <string_view>

// Names on an HFS volume are Mac OS Roman bytes: 0x00-0x7F as in ASCII,
// 0x80-0xFF the accented letters, symbols and ligatures of the Macintosh
// character set. What we print is UTF-8.
namespace hfs {

// The UTF-8 text of `mac_roman` bytes, one character per byte. 0xDB is the
// euro sign, as in the character set since Mac OS 8.5 (earlier systems drew
// the currency sign there); 0xF0, the Apple logo, is U+F8FF of the private
// use area, where Apple's own mapping puts it.
std::string MacRomanToUtf8(std::string_view mac_roman);

// A name as our reports and listings print it: UTF-8, with the bytes a line
// of text can't carry written as escapes so that every name stays on its
// line and a path stays unambiguous:
//
//   0x00-0x1F, 0x7F  "\xHH" (two upper-case hex digits; "Icon\r" is "Icon\x0D")
//   ':'              "\x3A" (a damaged volume may hold one; ':' separates
//                    the names of a path)
//   '\'              "\\"
//   '"'              "\x22", only when `quoted` (the name then stands
//                    between double quotes)
std::string DisplayName(std::string_view mac_roman, bool quoted = false);

}  // namespace hfs
