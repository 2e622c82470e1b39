/*
 * Holds the converter's messages as constants, and fills a file name into those that have a place
 * for one. The tests compare the output with literal copies of some of these texts, so a changed
 * byte here needs the same change there.
 */
#pragma once
#include <string>
#include <string_view>

// Everything the converter prints, byte for byte.
namespace converter {

inline constexpr std::string_view kBanner = "Morfex V1.0\n";
inline constexpr std::string_view kUsage =
    "\n Usage: Morfex <mode> <srcfile> <destfile>\n\n"
    " mode:   rm     Convert raw to Apple DiskCopy (Mbin)\n"
    "         mr     Convert Apple DiskCopy (Mbin) to raw\n\n";
inline constexpr std::string_view kCantOpenSrcfile = "\nCan't open srcfile\n";
// Printed both when the destination can't be opened and when it can't be emptied.
inline constexpr std::string_view kCantOpenDestfile = "\nCan't open destfile\n";
inline constexpr std::string_view kSameFile =
    "\nCan't convert, srcfile and destfile are the same file\n";
inline constexpr std::string_view kUnknownMode = "\nUnknown mode!\n";
inline constexpr std::string_view kNotAContainer =
    "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n";
inline constexpr std::string_view kNotRaw = "\nCan't convert, file is not a raw file\n";

// With the file's name in their "%s".
inline constexpr std::string_view kSrcfileNotAFile =
    "\nCan't open srcfile %s: it is not a regular file\n";
inline constexpr std::string_view kDestfileNotAFile =
    "\nCan't open destfile %s: it is not a regular file\n";
inline constexpr std::string_view kDestfileIsStandardInput =
    "\nCan't convert, destfile %s is standard input\n";
inline constexpr std::string_view kDestfileIsStandardOutput =
    "\nCan't convert, destfile %s is standard output\n";
// Takes over from the text below once the destination has been emptied, as from then on its old
// content is gone.
inline constexpr std::string_view kInterruptedIncomplete = "\nInterrupted: %s is incomplete\n";
inline constexpr std::string_view kInterruptedNothingWritten =
    "\nInterrupted: nothing was written\n";

// `text` with `name` in place of its "%s".
inline std::string Named(std::string_view text, std::string_view name) {
  // Replaces only the first "%s" and does not search the inserted name, so a file called "a%s" is
  // printed as it is. A text without the mark comes back unchanged.
  std::string result(text);
  if (const std::size_t at = result.find("%s"); at != std::string::npos)
    result.replace(at, 2, name);
  return result;
}

}  // namespace converter
