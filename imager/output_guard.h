#pragma once
#include <string>

#include "common/console.h"
#include "common/file_identity.h"
#include "common/outcome.h"
#include "imager/settings.h"

// What trakkel must never write, and the checks of every file it writes: an
// image file or member is never one of the drives' media (under any name, a
// link, another node of the same device, a loop device over it), never
// standard input or output, never another member of its own set, and always
// a file to hold data (no FIFO, socket or device). The checks run once before
// the probe read, on the names, and again on each file as it is opened,
// before anything in it is emptied: a link placed while the run waits at its
// prompt is caught there.
namespace trakkel {

// The files the run must keep now: both drives' media as their paths stand
// now, standard input and output, and the files the run has created.
common::KeptFiles FilesToKeep(const Settings& settings);

// The run's drive, and the copy drive with /c, must hold a virtual diskette
// (a regular file), a block device, or nothing yet; refused when one holds
// something else (a FIFO would never answer).
common::Outcome DrivesHoldMedia(const Settings& settings);

// The checks on the names, before the probe read: in mode R every file the
// read will create, in mode W the image file and the disk.
common::Outcome FilesAreSafeToUse(const Settings& settings);

// Creates `name` into settings.out after the checks on the opened file, and
// remembers it among the files the run has created. Refused, or failed with
// `cant_open` followed by the name and the reason. The console is flushed
// first: what was printed is on the screen whatever the open does. With
// `empty` false the file is opened (made when it isn't there) but keeps its
// bytes until the caller empties it.
common::Outcome CreateOutput(Settings& settings, common::Console& console, const std::string& name,
                             const char* cant_open, bool empty = true);

}  // namespace trakkel
