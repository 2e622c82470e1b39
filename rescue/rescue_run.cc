#include "rescue/rescue_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/exit_status.h"
#include "common/file_name.h"
#include "images/diskcopy.h"
#include "images/map_format.h"
#include "rescue/files/disk_identity.h"
#include "rescue/files/folder_images.h"
#include "rescue/files/image_bytes.h"
#include "rescue/files/image_paths.h"
#include "rescue/files/run_files.h"
#include "rescue/files/volume_naming.h"
#include "rescue/map/map_file.h"
#include "rescue/read/disk_search.h"
#include "rescue/read/identity_check.h"
#include "rescue/read/marker.h"
#include "rescue/read/read_strategy.h"
#include "rescue/report/progress_picture.h"
#include "rescue/report/summary.h"
#include "rescue/report/volume_report.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

using common::Outcome;

class Run : public ReadObserver {
 public:
  Run(const Settings& settings, drives::DriveBackend& drive, common::Console& console,
      RunEnvironment& environment, DiskRun* disk_run)
      : disk_run_(disk_run),
        settings_(settings),
        image_(settings.image),
        map_(settings.map),
        naming_(settings.name_after_volume),
        form_(settings.form),
        drive_(drive),
        console_(console),
        environment_(environment),
        picture_(console, settings.redraw, [&environment] { return environment.Seconds(); }) {}

  Outcome Go() {
    start_time_ = environment_.LocalTime();
    const auto format = [this](const images::RescueMap& map) {
      images::RescueMap copy = map;
      return MapText(copy);
    };
    if (naming_) {
      // What killed runs left, before this run's own work file is made.
      leftovers_ = WorkFilesInFolder(settings_.directory);
      const common::Result<WorkFile> work = MakeWorkFile(settings_.directory);
      if (!work) return Outcome::Failed(Message(work.error().message));
      work_ = *work;
      image_ = work_.image;
      map_ = work_.map;
    }
    if (const auto refusal = OpenRunFiles(AsRun(), format, files_)) {
      DropWorkFiles();
      return Outcome::Failed(Message(refusal->message));
    }
    KeepRecordedForm();
    const int to_read = files_.map.UnreadSectors();
    if (to_read == 0) {
      console_.Write(ImageComplete(image_, map_));
      std::string failure = FinishFiles();
      if (failure.empty()) failure = ExtractFiles(false);
      return failure.empty() ? Outcome::Done() : Outcome::Failed(Message(failure));
    }
    if (naming_) {
      console_.Write(RescuingNamed(DriveName(settings_), settings_.directory));
    } else {
      console_.Write(files_.resumed
                         ? Resuming(image_, map_, files_.map.BytesWith(images::kFinished), to_read)
                         : Rescuing(DriveName(settings_), image_, map_));
    }
    if (settings_.prompt) {
      drive_.LetGoOfMedium();  // so that the disk can be changed meanwhile
      console_.Write(InsertDisk(DriveName(settings_)));
      console_.WaitChar();
      // Stopped before anything was read: a new rescue leaves nothing.
      if (environment_.StopRequested()) {
        DropNewFiles();
        return Outcome::Failed(Message(kInterrupted));
      }
    }
    if (const int error = environment_.DriveOpenError(settings_.drive_path); error != 0) {
      DropNewFiles();
      return Outcome::Failed(Message(CantOpenDrive(settings_, std::strerror(error))));
    }
    // Whatever is in the drive now is the disk of the run.
    drive_.AcceptNewMedium();
    bool confirmed = settings_.disk_confirmed;
    if (naming_ && !leftovers_.empty()) {
      if (const std::string refusal = TakeLeftover(format, confirmed); !refusal.empty()) {
        return Outcome::Failed(Message(refusal));
      }
    }
    if (!confirmed && files_.resumed && files_.map.BytesWith(images::kFinished) > 0) {
      if (const std::string refusal = ConfirmDisk(); !refusal.empty()) {
        return Outcome::Failed(Message(refusal));
      }
    }
    return ReadAndReport();
  }

  bool GoOn() override { return !environment_.StopRequested(); }

  void Trying(int lba, int attempt, int attempts) override {
    picture_.Trying(lba, attempt, attempts);
  }

  void Pass(int pass) override { picture_.Pass(pass, settings_.retries); }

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
  // Reads, marks what stays unread, saves the map, and shows the picture
  // and the summary.
  Outcome ReadAndReport() {
    const double started = environment_.Seconds();
    last_save_ = started;
    tries_.fill(0);
    picture_.Begin(files_.map);
    const ReadResult result =
        ReadUnread(settings_, drive_, files_.map, files_.image, *this, tries_);
    // Where the drive can look at the first track without reading it, it
    // tells an unformatted or other-format disk from a damaged one.
    if (result.end == ReadEnd::kNoSectorFound) {
      no_sector_headers_ = drive_.LookForSectorHeaders(0, 0) == drives::SectorHeaders::kNone;
    }
    // After a failed write into the image, it is left as it is.
    const bool marks_written = result.end == ReadEnd::kImageFailed || MarkUnread();
    const std::string save_failure = Save();
    picture_.End(files_.map);
    const std::string summary = SummaryText(files_.map, tries_, environment_.Seconds() - started);
    console_.Write(summary);
    if (disk_run_) disk_run_->summary = summary;
    // The files are named and converted only from an image its map tells.
    const std::string finish_failure =
        result.end != ReadEnd::kImageFailed && marks_written && save_failure.empty() ? FinishFiles()
                                                                                     : "";

    const bool all_read = files_.map.UnreadSectors() == 0;
    const bool clean = result.end == ReadEnd::kFinished && marks_written && save_failure.empty() &&
                       finish_failure.empty();
    // What the unread sectors took, also when a failure ended the run (the
    // report file tells it too); an image dropped after the run has nothing
    // to tell, nor one read whole.
    const bool finished_files = result.end != ReadEnd::kImageFailed && marks_written &&
                                save_failure.empty() && finish_failure.empty();
    if (finished_files && !all_read && !image_.empty()) {
      const std::string report = ImageReport();
      console_.Write(report);
      if (disk_run_) disk_run_->report = report;
    }
    // The files after the run, also when a failure ended it (a disk taken
    // out gives what was read of it); not after an interrupt, which asks
    // to stop, nor from a disk that is none of ours, nor when a batch's
    // repeated disk left no image.
    const bool no_disk_of_ours =
        result.end == ReadEnd::kNoSectorFound || result.end == ReadEnd::kDisk720K;
    const bool extracting =
        finished_files && !image_.empty() && !no_disk_of_ours && result.end != ReadEnd::kStopped;
    const std::string extract_failure = extracting ? ExtractFiles(true) : "";
    const std::string extract_message = extract_failure.empty() ? "" : Message(extract_failure);
    if (clean && all_read) {
      return extract_message.empty() ? Outcome::Done() : Outcome::Failed(extract_message);
    }
    if (clean) {
      const std::string try_again = TryAgain(ResumeCommand(AsRun()));
      console_.Write(try_again);
      if (disk_run_) disk_run_->closing += try_again;
      return Outcome::Failed(extract_message);
    }
    const std::string command = ResumeCommand(AsRun());
    // No such disk is read on: the message says what would.
    if (no_disk_of_ours && disk_run_) {
      disk_run_->not_ours = result.end == ReadEnd::kDisk720K ? kRow720K : kRowNot144;
    }
    if (no_disk_of_ours) return Outcome::Failed(Messages(result, marks_written, save_failure));
    return Outcome::Failed(
        Messages(result, marks_written, save_failure) + extract_message +
        (result.end == ReadEnd::kDiskChanged ? GoOnWithThatDisk(command) : rescue::GoOn(command)));
  }

  // The work file a killed run left of this very disk, when there is one,
  // becomes the run's, in place of the one made for it; the others are
  // named. "" or the failure to open it.
  std::string TakeLeftover(const std::function<std::string(const images::RescueMap&)>& format,
                           bool& confirmed) {
    const std::optional<std::size_t> found = FindDiskAmong(drive_, leftovers_);
    for (std::size_t index = 0; index < leftovers_.size(); ++index) {
      if (index == found) continue;
      std::set<std::string>* told = disk_run_ ? disk_run_->work_files_told : nullptr;
      if (told && !told->insert(leftovers_[index].image).second) continue;
      const LoadedMap loaded = LoadMap(leftovers_[index].map);
      const bool nothing_read =
          loaded.state == LoadedMap::State::kLoaded && loaded.map.BytesWith(images::kFinished) == 0;
      console_.Error(Message(nothing_read ? WorkFileEmpty(leftovers_[index].image)
                                          : WorkFileLeft(leftovers_[index].image)));
    }
    if (!found) return "";
    DropWorkFiles();
    work_ = {leftovers_[*found].image, leftovers_[*found].map};
    image_ = work_.image;
    map_ = work_.map;
    if (const auto refusal = OpenRunFiles(AsRun(), format, files_)) return refusal->message;
    KeepRecordedForm();
    confirmed = true;
    console_.Write(GoingOnFromWorkFile(image_, files_.map.BytesWith(images::kFinished),
                                       files_.map.UnreadSectors()));
    return "";
  }

  // Another disk would be mixed into IMAGE by reading on: "" or the
  // refusal. A disk that can't be compared is said so and read.
  std::string ConfirmDisk() {
    std::vector<std::uint8_t> disk(drives::kDiskBytes);
    if (!files_.image.ReadAt(0, disk.data(), disk.size())) return files_.image.ErrorText();
    const DiskComparison comparison = CompareWithImage(drive_, files_.map, disk);
    switch (comparison.result) {
      case DiskComparison::Result::kSame:
        return "";
      case DiskComparison::Result::kUnconfirmed:
        console_.Write(NotConfirmed(DriveName(settings_), image_));
        return "";
      case DiskComparison::Result::kDiffers:
        break;
    }
    return NotTheDiskOf(DriveName(settings_), image_, comparison.lba, comparison.drive_volume,
                        comparison.drive_created, comparison.image_volume,
                        comparison.image_created);
  }

  // The settings with the run's own files in them, for the steps that name
  // IMAGE and its map: opening them, and the command that goes on.
  Settings AsRun() const {
    Settings run = settings_;
    run.image = image_;
    run.map = map_;
    run.name_after_volume = naming_;
    run.form = form_;
    return run;
  }

  // A run without -f goes on with the form the map records as written by
  // this rescue (a .dc42 or .bin beside IMAGE, unchanged since): it is made
  // anew after this run too, not left as the image was before it.
  void KeepRecordedForm() {
    if (settings_.form_given || !files_.form || RecordOf(files_.form->name) != files_.form) return;
    for (const images::ImageForm form :
         {images::ImageForm::kDiskCopy, images::ImageForm::kMacBinary}) {
      if (files_.form->name == ConvertedPath(image_, form)) form_ = form;
    }
  }

  // A new rescue that never came to read leaves no image full of markers
  // and no map behind; a resumed one keeps its files as they were.
  void DropNewFiles() {
    if (naming_) return DropWorkFiles();
    if (files_.resumed) return;
    files_.image.RemoveCreated();
    ::unlink(map_.c_str());
  }

  // An unnamed rescue that could not begin leaves nothing behind.
  void DropWorkFiles() {
    if (!naming_) return;
    ::unlink(work_.image.c_str());
    ::unlink(work_.map.c_str());
    image_.clear();
    map_.clear();
  }

  // After the reading: the image named after its volume, the converted
  // file written from it. "" or the failure.
  std::string FinishFiles() {
    if (naming_ && files_.map.BytesWith(images::kFinished) == 0) {
      DropWorkFiles();
      return "";
    }
    const common::Result<std::vector<std::uint8_t>> read = ReadImage(image_);
    // The image was made a whole disk long when the run began.
    if (!read) {
      const common::Error& error = read.error();
      return finish_failure_ =
                 error.code != 0 ? CantOpen(image_, std::strerror(error.code)) : error.message;
    }
    if (read->size() != drives::kDiskBytes) {
      return finish_failure_ = CantOpen(image_, "shorter than a disk");
    }
    const std::vector<std::uint8_t>& disk = *read;
    if (naming_ && disk_run_ && disk_run_->read_before) {
      disk_run_->same_as = disk_run_->read_before(disk);
      if (!disk_run_->same_as.empty()) {
        DropWorkFiles();
        return "";
      }
    }
    const DiskIdentity identity = IdentifyDisk(disk, files_.map);
    if (naming_) {
      const common::Result<NamedImage> named =
          NameAfterVolume(work_, settings_.directory, identity, settings_.form, settings_.batch,
                          [&](const std::string& image) { return FilesFolderTaken(image); });
      if (!named) return finish_failure_ = named.error().message;
      image_ = named->image;
      map_ = named->map;
      naming_ = false;  // a resume names its IMAGE
      console_.Write(identity.hfs ? NamedAfterVolume(identity.shown_name, named->image, named->map)
                                  : NamedNotHfs(named->image, named->map));
    }
    if (disk_run_) {
      disk_run_->image = image_;
      disk_run_->heading = ReportHeading(identity);
      disk_run_->identity = identity;
      disk_run_->unread = files_.map.UnreadSectors();
      disk_run_->disk = disk;
    }
    if (form_ == images::ImageForm::kRaw) return "";
    const std::string converted = ConvertedPath(image_, form_);
    images::DiskFacts facts;
    facts.name = identity.hfs ? identity.mac_name : NameOfImage(image_);
    facts.created = identity.created;
    facts.modified = identity.modified;
    if (const auto failure = WriteConverted(converted, form_, disk, facts)) {
      return finish_failure_ = CantWriteConverted(converted, failure->message);
    }
    // The map records the file, so that the next run may replace it.
    files_.form = RecordOf(converted);
    if (const auto failure = SaveMap(map_, MapText(files_.map))) {
      return finish_failure_ = CantWriteMap(map_, failure->message);
    }
    console_.Write(WroteConverted(converted, form_, images::DiskCopyChecksum(disk)));
    if (const int unread = files_.map.UnreadSectors(); unread > 0) {
      console_.Write(ConvertedWithUnread(unread, map_));
    }
    return "";
  }

  // A name after the volume whose files folder or manifest (--extract)
  // would stand where a file or folder does, or be the batch's summary.csv:
  // a volume named "summary.csv" or "Games.img" takes the next name.
  bool FilesFolderTaken(const std::string& image) const {
    if (!settings_.extract) return false;
    const std::vector<std::string> paths = FilesFolderPaths(settings_, image);
    const bool beside_summary = settings_.batch && settings_.extract_directory.empty();
    if (beside_summary && paths[0].substr(common::FileNameStart(paths[0])) == "summary.csv")
      return true;
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
      struct stat info;
      return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
    });
  }

  // --extract: the disk's files into their folder, which the map then
  // records. A run that read on (`read_on`) into an image whose map
  // records a folder we made gets it made anew, as --extract into that
  // folder would: else it would keep the files as they were read before.
  // "" or the failure.
  std::string ExtractFiles(bool read_on) {
    const std::optional<Settings> again = settings_.extract ? std::nullopt : ExtractAgain(read_on);
    if (!settings_.extract && !again) return "";
    const FilesFolder made = ExtractFilesFolder(
        again ? *again : settings_, image_, map_, files_.folder,
        [this](const FilesRequest& request) { return environment_.ExtractFiles(request); });
    console_.Write(made.lines);
    if (disk_run_) {
      disk_run_->files_folder = made.folder;
      disk_run_->closing += made.lines;
    }
    if (!made.record) return made.failure;
    files_.folder = made.record;
    if (const auto failure = SaveMap(map_, MapText(files_.map))) {
      return CantWriteMap(map_, failure->message);
    }
    return made.failure;
  }

  // The settings of --extract into the folder the map records, when the
  // run read on and that folder is still there, the one we made, named
  // after IMAGE as --extract names it; none otherwise (a folder gone, or
  // a map made in another folder's terms, is not made anew).
  std::optional<Settings> ExtractAgain(bool read_on) const {
    if (!read_on || !files_.folder) return std::nullopt;
    const std::string& folder = files_.folder->name;
    if (folder.substr(common::FileNameStart(folder)) != NameOfImage(image_)) {
      return std::nullopt;
    }
    const std::optional<FolderRecord> now = FolderRecordOf(folder);
    if (!now || now->inode != files_.folder->inode) return std::nullopt;
    Settings again = settings_;
    again.extract = true;
    const std::string parent = FolderOf(folder);
    again.extract_directory = parent.empty() ? "." : parent;
    return again;
  }

  // What the unread sectors took from the HFS volume on the image as it
  // now stands, after an empty line; "" for a disk with no HFS volume.
  std::string ImageReport() {
    std::vector<std::uint8_t> disk(drives::kDiskBytes);
    if (!files_.image.ReadAt(0, disk.data(), disk.size())) return "";
    const std::string report = VolumeReport(disk, UnreadSectorsOf(files_.map), settings_.verbose);
    return report.empty() ? "" : "\n" + report;
  }

  // The report file's first lines.
  std::string ReportHeading(const DiskIdentity& identity) const {
    std::string volume = "no HFS volume";
    if (identity.hfs) {
      volume = "'" + identity.volume_name + "'";
      if (identity.created) volume += ", created " + MacDate(*identity.created);
      if (identity.modified) volume += ", modified " + MacDate(*identity.modified);
    }
    return "trakkel-rescue report\nVolume: " + volume + "\nDrive:  " + DriveName(settings_) + " (" +
           settings_.drive_path + ")\nImage:  " + image_ + "\nMap:    " + map_ +
           "\nRun:    " + start_time_ + " to " + environment_.LocalTime() + "\n";
  }

  // Every message of a run that did not end clean.
  std::string Messages(const ReadResult& result, bool marks_written,
                       const std::string& save_failure) const {
    std::string messages = Ending(result);
    if (!finish_failure_.empty()) messages += Message(finish_failure_);
    if (result.end == ReadEnd::kSideNotSaved && save_failure.empty()) {
      messages += Message(side_save_failure_);
    }
    if (!marks_written) messages += Message(files_.image.ErrorText());
    if (!save_failure.empty()) messages += Message(MapKept(save_failure));
    return messages;
  }

  // The message for what ended the reading, "" when it came to its end.
  std::string Ending(const ReadResult& result) const {
    const std::string drive = DriveName(settings_);
    switch (result.end) {
      case ReadEnd::kFinished:
        return "";
      case ReadEnd::kStopped:
        return Message(kInterrupted);
      case ReadEnd::kNoDisk:
        return Message(NoDisk(drive));
      case ReadEnd::kDiskChanged:
        return Message(DiskChanged(drive));
      case ReadEnd::kNoSuchSector:
        return Message(NoSuchSector(drive, drives::SectorName(result.lba)));
      case ReadEnd::kDriveFailed:
        return Message(DriveFailed(drive, drives::SectorName(result.lba), result.status));
      case ReadEnd::kImageFailed:
        return Message(files_.image.ErrorText());
      case ReadEnd::kSideNotSaved:
        return "";  // told with the final save's outcome
      case ReadEnd::kNoSectorFound:
        return Message(NoSectorFound(no_sector_headers_));
      case ReadEnd::kDisk720K:
        return Message(Disk720K(drive));
    }
    return "";
  }

  std::string MapText(images::RescueMap& map) {
    map.UpdateStatusLine();
    std::vector<std::string> heading = {MapCreator(), "Command line: " + settings_.command_line,
                                        "Start time:   " + start_time_,
                                        "Current time: " + environment_.LocalTime()};
    if (files_.form) heading.push_back(FormRecordLine(*files_.form));
    if (files_.folder) heading.push_back(FolderRecordLine(*files_.folder));
    return images::FormatMap(map, heading);
  }

  // The image first, then the map that lists it as read: "" or the failure.
  std::string Save() {
    if (!files_.image.Sync()) return files_.image.ErrorText();
    const std::optional<common::Error> failure = SaveMap(map_, MapText(files_.map));
    last_save_ = environment_.Seconds();
    return failure ? CantWriteMap(map_, failure->message) : "";
  }

  // Writes the marker over every byte not read; false when a write failed.
  bool MarkUnread() {
    for (const images::MapBlock& block : files_.map.Blocks()) {
      if (block.status == images::kFinished) continue;
      for (std::int64_t pos = block.pos; pos < block.pos + block.size;) {
        const int lba = static_cast<int>(pos / drives::kSectorSize);
        const std::int64_t sector_end = drives::SectorPosition(lba) + drives::kSectorSize;
        const std::int64_t end = std::min(sector_end, block.pos + block.size);
        const auto marker = UnreadMarker(lba);
        if (!files_.image.WriteAt(pos, marker.data() + (pos - drives::SectorPosition(lba)),
                                  static_cast<std::size_t>(end - pos))) {
          return false;
        }
        pos = end;
      }
    }
    return true;
  }

  // The settings as main gave them, and what the run itself decides: the
  // files it reads into (an unnamed rescue's work files, then the names
  // after its volume, or none once they are dropped) and whether the
  // image is still to be named.
  DiskRun* disk_run_;
  WorkFile work_;
  std::vector<FolderImage> leftovers_;
  std::string finish_failure_;
  const Settings& settings_;
  std::string image_;
  std::string map_;
  bool naming_;
  images::ImageForm form_;  // -f, or the form the map records
  drives::DriveBackend& drive_;
  common::Console& console_;
  RunEnvironment& environment_;
  ProgressPicture picture_;
  RunFiles files_;
  Tries tries_{};
  std::string start_time_;
  double last_save_ = 0;
  std::string side_save_failure_;
  bool no_sector_headers_ = false;  // the early stop: none on the first track
};

}  // namespace

common::Outcome Rescue(const Settings& settings, drives::DriveBackend& drive,
                       common::Console& console, RunEnvironment& environment, DiskRun* disk_run) {
  return Run(settings, drive, console, environment, disk_run).Go();
}

}  // namespace rescue
