#pragma once
#include <string_view>

// Everything the converter prints, byte for byte.
namespace converter {

inline constexpr std::string_view kBanner = "Morfex V1.0\n";
inline constexpr std::string_view kUsage =
    "\n Usage: Morfex <mode> <srcfile> <destfile>\n\n"
    " mode:   rm     Convert raw to Apple DiskCopy (Mbin)\n"
    "         mr     Convert Apple DiskCopy (Mbin) to raw\n\n";
inline constexpr std::string_view kCantOpenSrcfile = "\nCan't open srcfile\n";
inline constexpr std::string_view kCantOpenDestfile = "\nCan't open destfile\n";
inline constexpr std::string_view kSameFile =
    "\nCan't convert, srcfile and destfile are the same file\n";
inline constexpr std::string_view kUnknownMode = "\nUnknown mode!\n";
inline constexpr std::string_view kNotAContainer =
    "\nCan't convert, file is not an encoded (MBin) DiskCopy image\n";
inline constexpr std::string_view kNotRaw = "\nCan't convert, file is not a raw file\n";

}  // namespace converter
