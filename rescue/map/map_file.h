#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "images/rescue_map.h"
#include "rescue/map/folder_record.h"
#include "rescue/map/form_record.h"

namespace rescue {

struct LoadedMap {
  enum class State { kMissing, kLoaded, kRefused } state = State::kMissing;
  images::RescueMap map;
  std::string message;                 // of a refusal, naming the file (and the line)
  std::optional<FormRecord> form;      // the form's file its heading records
  std::optional<FolderRecord> folder;  // the files folder its heading records
};

// Reads the map at `path`: missing, a map of a whole 1,474,560-byte disk,
// or refused (a symbolic link, which a save would replace by a file; not a
// regular file, unreadable, malformed, another extent).
LoadedMap LoadMap(const std::string& path);

// The same for a map of a disk of any size (trakkel-files reads GNU
// ddrescue's maps of hard disks and 800K diskettes too): from byte 0 to
// where its last block ends, which is the map's size().
LoadedMap LoadMapOfAnySize(const std::string& path);

// What a reader that only looks at a map needs of it (trakkel-files,
// --list): its blocks are handed to `take` in order as they are read and
// none is kept, so a map of millions of blocks costs what the taker keeps.
// On a refusal, what was handed on is to be dropped.
struct ScannedMap {
  LoadedMap::State state = LoadedMap::State::kMissing;
  std::string message;        // of a refusal, as LoadMap gives it
  std::int64_t size = 0;      // where its last block ends
  std::int64_t read_end = 0;  // where its last read block ends; 0 when none is read
};
ScannedMap ScanMap(const std::string& path, bool any_size,
                   const std::function<void(const images::MapBlock&)>& take);

// Puts `text` at `path` in one step: written to a new file beside it,
// synced, then renamed over it, so the file at `path` is always a whole
// map, the old or the new. On a failure (its reason and errno) the old
// file stays.
std::optional<common::Error> SaveMap(const std::string& path, const std::string& text);

// Removes what a run killed in the middle of a save left beside the map at
// `path`: files named PATH.saving-XXXXXX (six letters and digits) that hold
// a map this program wrote. A copy of the map under another name
// (PATH.backup) is the user's, even though it holds our map.
void RemoveStaleSaves(const std::string& path);

}  // namespace rescue
