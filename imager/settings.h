#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/stale_members.h"
#include "imager/track_io.h"
#include "images/container.h"
#include "images/image_format.h"

namespace trakkel {

// The settings and buffers of one run, filled by main from the command line
// and handed to every step.
struct Settings {
  char mode = 'R';  // 'R' read the diskette, 'W' write it
  int drive = 0;    // 0 = A:, 1 = B:
  // The image's form: /m the container, /r raw.
  const images::ImageFormat* format = &images::kRawImage;
  std::int32_t splitsize = 2000000;  // bytes wanted per part (/s, /sN)
  std::int32_t tracksize = 0;        // cylinders per part, from splitsize
  int nod = 0;                       // number of parts of the image (mode R)
  int diskcount = 0;                 // index of the part open for writing
  bool copy = false;                 // /c: copy the parts onto diskettes afterwards
  int copydrive = 0;                 // drive of the copy step: 0 = A:, 1 = B:
  int erasemode = 0;                 // 0 none, 1 /d erase every disk, 2 /dl all but the last
  bool vcopydisk = false;            // /vc: verify the copies
  bool vwritedisk = false;           // /vw: verify every written track side
  std::uint16_t error = 0;           // status of the last request
  // What every request needs: the drives, /f (force) and the parameter
  // vector saved before the first request (old1E).
  TrackAccess access;

  std::string destfile;  // the file argument, then its base name
  std::string varipath;  // the last member name built (Makefilename)
  std::array<std::uint8_t, drives::kTrackSideSize> buffer1{};  // head 0's track side
  std::array<std::uint8_t, drives::kTrackSideSize> buffer2{};  // head 1's track side
  common::OutputFile out;  // the image file or part being written
  // A split set's info file, open but not yet written until the drive has
  // answered a first read.
  common::OutputFile info;

  std::array<std::string, 2> drivepaths;  // what sits in drive A: and B:
  common::KeptFiles written;   // the files this run has created, never to be written again
  common::StaleMembers stale;  // members of the set left from another disk
};

}  // namespace trakkel
