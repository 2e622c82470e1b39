#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "images/rescue_map.h"
#include "rescue/files/rescue_image.h"
#include "rescue/map/folder_record.h"
#include "rescue/map/form_record.h"
#include "rescue/settings.h"

namespace rescue {

struct RunFiles {
  ImageFile image;
  images::RescueMap map;
  bool resumed = false;  // the map was there: the run goes on from it
  // The form's file the map records as this rescue's, which a run may
  // replace while it is still that file.
  std::optional<FormRecord> form;
  // The files folder (--extract) the map records as this rescue's.
  std::optional<FolderRecord> folder;
};

// Opens IMAGE and its map for a run, or refuses (the error's message is
// the whole refusal), having changed nothing:
// - A map that is there is read and must describe a whole 1,474,560-byte
//   disk. IMAGE must then hold every byte the map lists as read: it may be
//   shorter than a disk (ddrescue's own images end where its reading
//   ended), or missing when the map lists nothing read; never longer.
// - Without a map, IMAGE must not exist or be empty: a file with data in it
//   and no map may be anything the user cares about, and is refused.
// - No output (IMAGE, the map, the form's file) may be the drive's
//   medium, a standard stream, nor another output (run_outputs.h).
// - A form's file that stands already is replaced only when the map
//   records it as the one this rescue wrote, unchanged since.
// - The map may not be a symbolic link, nor IMAGE one that leads nowhere.
// What a killed run left of its saves beside the map is removed.
// A new rescue writes its first map (every byte untried) before the run
// goes on, and IMAGE is made 1,474,560 bytes long. `format` gives the
// text of a map.
std::optional<common::Error> OpenRunFiles(
    const Settings& settings, const std::function<std::string(const images::RescueMap&)>& format,
    RunFiles& files);

}  // namespace rescue
