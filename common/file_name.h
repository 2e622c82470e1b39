#pragma once
#include <string>

namespace common {

// Whether a file argument names a file in its last path component. One
// that ends in a folder ("", "dir/"; on Windows also "dir\" and a drive's
// current folder, "C:") would have the programs add their extensions to
// nothing, writing hidden files such as ".RAW" or ".CHK".
bool HasFileName(const std::string& path);

// Where the last path component of PATH starts: 0 when PATH is a name
// alone; after the last "/" (on Windows also "\", or a leading "X:").
std::size_t FileNameStart(const std::string& path);

// The folder PATH's last component lies in, as a path: "" for a name
// alone, the root "/" kept whole; on Windows also "C:\" and a drive's
// current folder "C:".
std::string FolderOfPath(const std::string& path);

}  // namespace common
