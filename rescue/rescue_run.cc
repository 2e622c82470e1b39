#include "rescue/rescue_run.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "rescue/map_file.h"
#include "rescue/map_format.h"
#include "rescue/marker.h"
#include "rescue/progress_picture.h"
#include "rescue/read_strategy.h"
#include "rescue/run_files.h"
#include "rescue/summary.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

constexpr const char* kProgram = "trakkel-rescue: ";

// Where a status byte came from, for a message: "c05 h1 s01".
std::string Place(int lba) { return SectorName(lba); }

class Run : public ReadObserver {
 public:
  Run(Settings& settings, trakkel::DriveBackend& drive, common::Console& console,
      RunEnvironment& environment)
      : settings_(settings),
        drive_(drive),
        console_(console),
        environment_(environment),
        picture_(console, settings.terminal) {}

  int Go() {
    start_time_ = environment_.LocalTime();
    const auto format = [this](const RescueMap& map) {
      RescueMap copy = map;
      return MapText(copy);
    };
    if (const std::string refusal = OpenRunFiles(settings_, format, files_); !refusal.empty()) {
      console_.Error(kProgram + refusal + "\n");
      return 1;
    }
    const int to_read = files_.map.UnreadSectors();
    if (to_read == 0) {
      console_.Write(settings_.image + " is complete: its map " + settings_.map +
                     " lists every byte as read.\n");
      return Finished(0);
    }
    Announce(to_read);
    if (settings_.prompt) {
      console_.Write("Insert the disk in " + DriveName(settings_) + " and press Return\n");
      console_.WaitChar();
    }
    return Finished(ReadAndReport());
  }

  bool GoOn() override { return !environment_.StopRequested(); }

  void Trying(int lba, int attempt, int attempts) override {
    picture_.Trying(lba, attempt, attempts);
  }

  bool SideDone(int head, int cylinder, SideRead how) override {
    picture_.SideDone(files_.map, head, cylinder, how);
    if (how == SideRead::kUntouched) return true;
    if (how == SideRead::kWhole && environment_.Seconds() - last_save_ < kQuietSaveInterval) {
      return true;
    }
    side_save_failure_ = Save();
    console_.Flush();
    return side_save_failure_.empty();
  }

 private:
  void Announce(int to_read) {
    if (files_.resumed) {
      console_.Write("Resuming " + settings_.image + " from its map " + settings_.map + ": " +
                     Grouped(files_.map.BytesWith(kFinished)) + " bytes read, " +
                     std::to_string(to_read) + (to_read == 1 ? " sector" : " sectors") +
                     " to read\n");
    } else {
      console_.Write("Rescuing " + DriveName(settings_) + " into " + settings_.image + ", map " +
                     settings_.map + "\n");
    }
  }

  // Reads, marks what stays unread, saves the map, and tells: the exit
  // status.
  int ReadAndReport() {
    const double started = environment_.Seconds();
    last_save_ = started;
    tries_.fill(0);
    picture_.Begin(files_.map);
    const ReadResult result =
        ReadUnread(settings_, drive_, files_.map, files_.image, *this, tries_);
    // After a failed write into the image, it is left as it is.
    const bool marks_written = result.end == ReadEnd::kImageFailed || MarkUnread();
    const std::string save_failure = Save();
    picture_.End(files_.map);
    console_.Write(SummaryText(files_.map, tries_, environment_.Seconds() - started));

    const bool all_read = files_.map.UnreadSectors() == 0;
    const bool clean = result.end == ReadEnd::kFinished && marks_written && save_failure.empty();
    if (clean && !all_read) {
      console_.Write("To try them again, in this drive or another: " + ResumeCommand(settings_) +
                     "\n");
    }
    if (!clean) {
      const char* go_on =
          result.end == ReadEnd::kDiskChanged ? "To go on with that disk: " : "To go on: ";
      console_.Error(Messages(result, marks_written, save_failure) + go_on +
                     ResumeCommand(settings_) + "\n");
    }
    return clean && all_read ? 0 : 1;
  }

  // Every message of a run that did not end clean.
  std::string Messages(const ReadResult& result, bool marks_written,
                       const std::string& save_failure) const {
    std::string messages = Ending(result);
    if (result.end == ReadEnd::kSideNotSaved && save_failure.empty()) {
      messages += kProgram + side_save_failure_ + "\n";
    }
    if (!marks_written) messages += kProgram + files_.image.ErrorText() + "\n";
    if (!save_failure.empty()) {
      messages += kProgram + save_failure +
                  "; the map saved before stays, and what it does not list as read is read "
                  "again\n";
    }
    return messages;
  }

  std::string MapText(RescueMap& map) {
    map.UpdateStatusLine();
    return FormatMap(map,
                     {"Mapfile. Created by trakkel-rescue " TRAKKEL_VERSION,
                      "Command line: " + settings_.command_line, "Start time:   " + start_time_,
                      "Current time: " + environment_.LocalTime()});
  }

  // The image first, then the map that lists it as read: "" or the failure.
  std::string Save() {
    if (!files_.image.Sync()) return files_.image.ErrorText();
    const std::string failure = SaveMap(settings_.map, MapText(files_.map));
    last_save_ = environment_.Seconds();
    return failure.empty() ? "" : "can't write the map " + settings_.map + ": " + failure;
  }

  // Writes the marker over every byte not read; false when a write failed.
  bool MarkUnread() {
    for (const MapBlock& block : files_.map.Blocks()) {
      if (block.status == kFinished) continue;
      for (std::int64_t pos = block.pos; pos < block.pos + block.size;) {
        const int lba = static_cast<int>(pos / kSectorSize);
        const std::int64_t sector_end = SectorPosition(lba) + kSectorSize;
        const std::int64_t end = std::min(sector_end, block.pos + block.size);
        const auto marker = UnreadMarker(lba);
        if (!files_.image.WriteAt(pos, marker.data() + (pos - SectorPosition(lba)),
                                  static_cast<std::size_t>(end - pos))) {
          return false;
        }
        pos = end;
      }
    }
    return true;
  }

  // The message for what ended the reading, "" when it came to its end.
  std::string Ending(const ReadResult& result) const {
    const std::string drive = DriveName(settings_);
    switch (result.end) {
      case ReadEnd::kFinished:
        return "";
      case ReadEnd::kStopped:
        return std::string(kProgram) + "interrupted\n";
      case ReadEnd::kNoDisk:
        return kProgram + std::string("no disk in ") + drive + "\n";
      case ReadEnd::kDiskChanged:
        return kProgram + std::string("the disk in ") + drive + " was changed\n";
      case ReadEnd::kNoSuchSector:
        return kProgram + drive + " has no sector " + Place(result.lba) +
               ": the disk in it is not a whole 1.44 MB disk\n";
      case ReadEnd::kDriveFailed: {
        char status[48];
        std::snprintf(status, sizeof status, "status 0x%02X", result.status);
        const std::string why = result.status == trakkel::kStatusControllerFailure
                                    ? std::string(status) + ": it can't be opened, or another fault"
                                    : std::string(status);
        return kProgram + drive + " failed at " + Place(result.lba) + " (" + why + ")\n";
      }
      case ReadEnd::kImageFailed:
        return kProgram + files_.image.ErrorText() + "\n";
      case ReadEnd::kSideNotSaved:
        return "";  // told with the final save's outcome
    }
    return "";
  }

  int Finished(int status) {
    if (!console_.OutputFailed()) return status;
    console_.Error(std::string(kProgram) + "write error on standard output\n");
    return 1;
  }

  Settings& settings_;
  trakkel::DriveBackend& drive_;
  common::Console& console_;
  RunEnvironment& environment_;
  ProgressPicture picture_;
  RunFiles files_;
  Tries tries_{};
  std::string start_time_;
  double last_save_ = 0;
  std::string side_save_failure_;
};

}  // namespace

int Rescue(Settings& settings, trakkel::DriveBackend& drive, common::Console& console,
           RunEnvironment& environment) {
  return Run(settings, drive, console, environment).Go();
}

}  // namespace rescue
