#include "imager/write_disk.h"

#include <string>

namespace trakkel {
namespace {

constexpr std::int64_t kCylinders = common::kCylinders;

// Refuses an image that can't fill every cylinder, before the first write
// request, so a diskette never receives stale buffer contents.
bool LongEnough(Settings& settings, common::InputFile& image, common::Console& console) {
  const std::int64_t needed =
      static_cast<std::int64_t>(common::kRawImageSize) +
      (settings.macbin ? static_cast<std::int64_t>(common::kHeaderSize) : 0);
  const std::int64_t size = image.Size();
  if (size >= needed) return true;
  console.Printf("\nImage file %s is too short: it holds %lld bytes, a disk needs %lld\n",
                 settings.destfile.c_str(), static_cast<long long>(size),
                 static_cast<long long>(needed));
  return false;
}

// One request; false when it failed (its message printed).
bool Request(Settings& settings, TrackAccess& access, common::Console& console, int command,
             int head, int cylinder, std::uint8_t* buffer) {
  settings.error = TrackIO(access, command, settings.drive, head, cylinder, buffer);
  if (settings.error != 0) console.Printf("%s\n", DoError(settings.error).c_str());
  return settings.error == 0;
}

bool WriteSide(Settings& settings, TrackAccess& access, common::Console& console, int head,
               int cylinder, std::uint8_t* buffer) {
  return Request(settings, access, console, kWrite, head, cylinder, buffer) &&
         (!settings.vwritedisk ||
          Request(settings, access, console, kVerify, head, cylinder, buffer));
}

}  // namespace

bool ReadSecFile(Settings& settings, common::InputFile& image) {
  return image.ReadExactly(settings.buffer1.data(), settings.buffer1.size()) &&
         image.ReadExactly(settings.buffer2.data(), settings.buffer2.size());
}

std::string WriteSourceName(const Settings& settings) {
  return settings.destfile + (settings.macbin ? ".BIN" : ".RAW");
}

int WriteDisk(Settings& settings, TrackAccess& access, common::Console& console) {
  settings.varipath = settings.destfile;
  settings.destfile = WriteSourceName(settings);
  common::InputFile image;
  if (!image.Open(settings.destfile)) {
    console.Write("\nCan't open input file \n");
    return 1;
  }
  if (!LongEnough(settings, image, console)) return 1;
  if (settings.macbin && !image.ReadExactly(settings.buffer1.data(), common::kHeaderSize)) {
    console.Write("\n" + image.ErrorText() + "\n");
    return 1;
  }
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    console.Printf("Reading track %d from file...\r", cylinder);
    if (!ReadSecFile(settings, image)) {
      console.Write("\n" + image.ErrorText() + "\n");
      return 1;
    }
    console.Printf("Writing track %d             \r", cylinder);
    if (!WriteSide(settings, access, console, 0, cylinder, settings.buffer1.data()) ||
        !WriteSide(settings, access, console, 1, cylinder, settings.buffer2.data())) {
      return 1;
    }
  }
  return 0;
}

}  // namespace trakkel
