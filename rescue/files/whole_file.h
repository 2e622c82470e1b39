#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace rescue {

// What a save's new file is named after PATH, before its six letters or
// digits: a word no one gives a copy of their own (PATH.backup,
// PATH.before), so what a killed save left can be told from the user's
// files by its name (map_file.h).
inline constexpr std::string_view kSavingMark = ".saving-";

// Whether `name` is `prefix` and six letters or digits: what mkstemp or
// mkdtemp made of the template prefix + "XXXXXX".
bool MadeFromTemplate(std::string_view name, std::string_view prefix);

// Puts `bytes` at `path` in one step: written to a new file beside it
// (PATH.saving-XXXXXX), synced, then renamed over it, so the file at
// `path` is always whole, the old or the new. On a failure (its reason and errno)
// the old file stays and the new one is removed. The file is
// as readable as any the user makes (0666 less the umask).
std::optional<common::Error> ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace rescue
