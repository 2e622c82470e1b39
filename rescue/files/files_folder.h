#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rescue/map/folder_record.h"
#include "rescue/settings.h"

// --extract[=DIR]: after a run, the files of the disk's volume in DIR/STEM
// (STEM being IMAGE's name without its extension; DIR the folder of IMAGE
// when none is given), its manifest DIR/STEM.manifest.csv beside it, as
// trakkel-files extract writes them (damaged files kept, with the marker
// where bytes were not read). The folder is made anew in a hidden sibling
// DIR/.STEM.extracting-XXXXXX and then put where the one before stood; a
// folder or manifest in the way is replaced only when the map records the
// folder as the one this rescue made, unchanged since. What a run killed on the way
// left of its hidden folder is removed by the next.
namespace rescue {

// What the extraction (trakkel-files' code, which main hands in) is asked:
// the volume on `image`, its unread sectors by `map`, into
// `directory`/`folder` with `folder`.manifest.csv beside it, its end lines
// naming the folder as in `shown_directory`.
struct FilesRequest {
  std::string image;
  std::string map;
  std::string directory;
  std::string folder;
  std::string shown_directory;
};
struct FilesExtracted {
  std::string failure;     // the whole message ("IMAGE: ..."); "" when done
  bool no_volume = false;  // the failure is that IMAGE holds no Mac volume
  std::string lines;       // the end line, then one per damaged file
};
using FilesExtractor = std::function<FilesExtracted(const FilesRequest&)>;

struct FilesFolder {
  std::string failure;                 // "" or what ended it (for standard error)
  std::string lines;                   // what the terminal is shown
  std::string folder;                  // DIR/STEM once the files are there
  std::optional<FolderRecord> record;  // of that folder, for the map
};

// Where --extract puts the files of IMAGE: DIR/STEM and its manifest.
std::vector<std::string> FilesFolderPaths(const Settings& settings, const std::string& image);

FilesFolder ExtractFilesFolder(const Settings& settings, const std::string& image,
                               const std::string& map, const std::optional<FolderRecord>& recorded,
                               const FilesExtractor& extract);

}  // namespace rescue
