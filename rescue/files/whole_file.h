#pragma once
#include <string>
#include <string_view>

namespace rescue {

// Puts `bytes` at `path` in one step: written to a new file beside it
// (PATH.XXXXXX), synced, then renamed over it, so the file at `path` is
// always whole, the old or the new. Returns "" or the reason of a failure;
// on a failure the old file stays and the new one is removed. The file is
// as readable as any the user makes (0666 less the umask).
std::string ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace rescue
