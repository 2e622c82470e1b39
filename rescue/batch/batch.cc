#include "rescue/batch/batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>

#include "common/csv.h"
#include "common/file_name.h"
#include "common/file_times.h"
#include "rescue/batch/summary_file.h"
#include "rescue/files/disk_identity.h"
#include "rescue/files/folder_images.h"
#include "rescue/files/image_bytes.h"
#include "rescue/files/image_paths.h"
#include "rescue/files/run_outputs.h"
#include "rescue/files/whole_file.h"
#include "rescue/map/map_file.h"
#include "rescue/read/disk_search.h"
#include "rescue/read/identity_check.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// How often --no-prompt looks for the next disk: at the drive, or at an
// image file's path.
constexpr double kDiskPollSeconds = 0.5;

struct DriveFile {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  off_t size = -1;
  bool operator==(const DriveFile& other) const {
    return dev == other.dev && ino == other.ino && mtime.tv_sec == other.mtime.tv_sec &&
           mtime.tv_nsec == other.mtime.tv_nsec && size == other.size;
  }
};

DriveFile StatDrive(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, common::ModifiedAt(info), info.st_size};
}

// Whether the drive holds another disk than the one read last: one that a
// drive which tells saw put in, or another file at an image file's path.
// No file there is an empty drive, and a file is taken once it stood
// unchanged for a poll (`pending`: what the poll before saw), so that a
// disk still being copied in is not read in part.
bool NextDiskIn(drives::DriveBackend& drive, bool drive_tells, const std::string& path,
                const DriveFile& last_disk, DriveFile& pending) {
  if (drive_tells) return drive.LookAtMedium() == drives::MediumSeen::kChanged;
  const DriveFile now = StatDrive(path);
  if (now.size < 0 || now == last_disk) {
    pending = {};
    return false;
  }
  if (now == pending) return true;
  pending = now;
  return false;
}

struct ReadDisk {
  BatchRow row;
  std::string path;
  std::size_t hash = 0;
};

std::size_t HashOf(const std::vector<std::uint8_t>& disk) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(disk.data()), disk.size()));
}

std::string FileName(const std::string& path) { return path.substr(common::FileNameStart(path)); }

// The disk read before whose bytes these are, or none.
// The earlier image is read back to be sure: a hash alone could match two
// disks.
const ReadDisk* SameDisk(const std::vector<ReadDisk>& disks,
                         const std::vector<std::uint8_t>& bytes) {
  const std::size_t hash = HashOf(bytes);
  for (const ReadDisk& disk : disks) {
    if (disk.hash != hash) continue;
    const common::Result<std::vector<std::uint8_t>> earlier = ReadImage(disk.path);
    if (earlier && *earlier == bytes) return &disk;
  }
  return nullptr;
}

// The heading, then what the terminal showed: the summary, the report,
// the lines after it and the message that ended the run.
std::string ReportText(const DiskRun& run, const std::string& ending) {
  return run.heading + run.summary + run.report + run.closing + ending;
}

// The columns a UTF-8 text takes on a terminal: one a character (a
// volume name is Mac Roman made UTF-8: no wide or combining characters).
std::size_t DisplayWidth(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
std::string PadRight(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return text + std::string(width > shown ? width - shown : 0, ' ');
}
std::string PadLeft(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return std::string(width > shown ? width - shown : 0, ' ') + text;
}

// The disk's report beside its image, in the name NameAfterVolume held
// for it, checked like every output first.
void WriteReport(const Settings& settings, const DiskRun& run, const std::string& ending,
                 common::Console& console) {
  const std::string path = ReportPath(run.image);
  std::string failure = CheckOutputs(settings, {{OutputRole::kReport, path}});
  if (failure.empty()) {
    if (const auto replaced = ReplaceFile(path, ReportText(run, ending))) {
      failure = CantWriteConverted(path, replaced->message);
    }
  }
  if (!failure.empty()) console.Error(Message(failure));
}

}  // namespace

std::string BatchTable(const std::vector<BatchRow>& rows, bool with_files) {
  std::vector<std::string> heads = {"disk",   "image",         "volume", "files",
                                    "unread", "damaged files", "status"};
  if (with_files) heads.push_back("files in");
  std::vector<std::vector<std::string>> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BatchRow& row = rows[i];
    cells.push_back({std::to_string(i + 1), row.image.empty() ? "-" : row.image,
                     row.hfs ? row.volume : "-", row.hfs ? std::to_string(row.files) : "-",
                     std::to_string(row.unread), row.hfs ? std::to_string(row.damaged) : "-",
                     row.status});
    if (with_files) cells.back().push_back(row.files_folder.empty() ? "-" : row.files_folder);
  }
  std::vector<std::size_t> widths;
  for (const std::string& head : heads) widths.push_back(DisplayWidth(head));
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    }
  }
  // Names to the left, numbers to the right.
  const auto format = [&](const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const bool name = c == 1 || c == 2 || c == 6;
      text += (c == 0 ? "" : "  ") +
              (name ? PadRight(line[c], widths[c]) : PadLeft(line[c], widths[c]));
    }
    while (text.ends_with(' ')) text.pop_back();
    return text + "\n";
  };
  std::string table = format(heads);
  for (const auto& line : cells) table += format(line);
  return table;
}

std::string BatchCsv(const std::vector<BatchRow>& rows, bool with_files) {
  std::string csv = std::string("disk,image,volume,files,unread_sectors,damaged_files,status") +
                    (with_files ? ",files_in\n" : "\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BatchRow& row = rows[i];
    std::vector<std::string> cells = {std::to_string(i + 1),
                                      row.image,
                                      row.volume,
                                      row.hfs ? std::to_string(row.files) : "",
                                      std::to_string(row.unread),
                                      row.hfs ? std::to_string(row.damaged) : "",
                                      row.status};
    if (with_files) cells.push_back(row.files_folder);
    csv += common::CsvRow(cells);
  }
  return csv;
}

namespace {

// What the person at the drive answered a prompt.
enum class Answer { kReady, kSkip, kStop };

// One batch over DIR: its rows (those of summary.csv, then the new
// disks'), and whether every disk it read came out whole.
class Box {
 public:
  // `at_start`: what the drive showed of its disk before the batch
  // (kCantTell with a prompt, or for an image file).
  Box(const Settings& settings, drives::DriveBackend& drive, common::Console& console,
      RunEnvironment& environment, std::string csv_path, std::vector<BatchRow> rows,
      drives::MediumSeen at_start)
      : settings_(settings),
        drive_(drive),
        console_(console),
        environment_(environment),
        csv_path_(std::move(csv_path)),
        rows_(std::move(rows)),
        at_start_(at_start) {}

  // New disks, prompt after prompt.
  common::Outcome NewDisks() {
    while (!environment_.StopRequested()) {
      // The next new disk's number: the box's rows so far, and one.
      const int number = static_cast<int>(rows_.size()) + 1;
      waited_number_ = number;
      drive_.LetGoOfMedium();  // so that the disk can be changed meanwhile
      if (Ask(InsertNumberedDisk(number, DriveName(settings_)), false) != Answer::kReady) break;
      // Whatever is in the drive now is the disk asked for.
      drive_.AcceptNewMedium();
      const std::vector<FolderImage> images = ImagesInFolder(settings_.directory);
      if (const std::optional<std::size_t> found = FindDiskAmong(drive_, images)) {
        const LoadedMap loaded = LoadMap(images[*found].map);
        if (loaded.state == LoadedMap::State::kLoaded && loaded.map.UnreadSectors() == 0) {
          RefreshWholeImage(images[*found], loaded.map);
          Bell();
          console_.Write(AlreadyRead(number, FileName(images[*found].image)));
          continue;
        }
        Resume(images[*found], true);
        continue;
      }
      ReadNewDisk(number);
    }
    return End(all_whole_);
  }

  // The damaged disks of the box, one after the other.
  common::Outcome Again() {
    AddUnlistedImages();
    std::vector<std::size_t> damaged;
    for (std::size_t index = 0; index < rows_.size(); ++index) {
      if (!rows_[index].image.empty() && rows_[index].unread > 0) damaged.push_back(index);
    }
    if (damaged.empty()) console_.Write(NoDamagedDisks(settings_.directory));
    bool whole = true;
    std::size_t next = 0;
    for (; next < damaged.size() && !environment_.StopRequested(); ++next) {
      const Answer answer = AgainOne(damaged[next]);
      if (answer == Answer::kStop) break;
      if (answer == Answer::kSkip) console_.Write(SkippedDisk(static_cast<int>(damaged[next]) + 1));
    }
    for (const std::size_t index : damaged) {
      if (rows_[index].unread > 0) whole = false;
    }
    return End(whole);
  }

 private:
  // A row whose image is whole now, though the row may say otherwise (an
  // earlier batch left it damaged, a run of the image alone read the
  // rest): its counts as the image gives them.
  static void RefreshRow(BatchRow& row, std::vector<std::uint8_t> bytes,
                         const images::RescueMap& map) {
    bytes.resize(drives::kDiskBytes);
    const DiskIdentity identity = IdentifyDisk(bytes, map);
    row.files = identity.files;
    row.unread = map.UnreadSectors();
    row.damaged = identity.damaged_files;
  }

  void RefreshWholeImage(const FolderImage& image, const images::RescueMap& map) {
    const std::string name = FileName(image.image);
    const auto row = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const BatchRow& kept) { return kept.image == name; });
    if (row == rows_.end() || (row->unread == 0 && row->damaged == 0)) return;
    const common::Result<std::vector<std::uint8_t>> bytes = ReadImage(image.image);
    if (!bytes) return;
    RefreshRow(*row, *bytes, map);
    Tabulate(*row, true);
  }

  // The images of DIR that summary.csv has no row for (its rows lost, or
  // an image put there by hand) get one, so that --again asks for every
  // damaged disk the box holds.
  void AddUnlistedImages() {
    for (const FolderImage& image : ImagesInFolder(settings_.directory)) {
      const std::string name = FileName(image.image);
      if (std::any_of(rows_.begin(), rows_.end(),
                      [&](const BatchRow& row) { return row.image == name; })) {
        continue;
      }
      const LoadedMap loaded = LoadMap(image.map);
      common::Result<std::vector<std::uint8_t>> bytes = ReadImage(image.image);
      if (loaded.state != LoadedMap::State::kLoaded || !bytes) continue;
      bytes->resize(drives::kDiskBytes);
      const DiskIdentity identity = IdentifyDisk(*bytes, loaded.map);
      BatchRow row;
      row.image = name;
      row.hfs = identity.hfs;
      row.volume = identity.shown_name;
      row.files = identity.files;
      row.unread = loaded.map.UnreadSectors();
      row.damaged = identity.damaged_files;
      rows_.push_back(row);
    }
  }

  // Asks for a disk (with --no-prompt, waits for the drive to show the
  // next disk put in, or for another file at an image file's path; the
  // first disk of the batch is read at once when one is in).
  Answer Ask(const std::string& prompt, bool skip_allowed) {
    if (settings_.prompt) {
      console_.Write(prompt);
      const std::optional<std::string> answer = console_.ReadLine();
      if (!answer || environment_.StopRequested()) return Answer::kStop;
      if (answer->starts_with("q") || answer->starts_with("Q")) return Answer::kStop;
      if (skip_allowed && (answer->starts_with("s") || answer->starts_with("S"))) {
        return Answer::kSkip;
      }
    } else if (asked_ || at_start_ == drives::MediumSeen::kNone) {
      console_.Write(WaitingForDisk(DiskNumberWaited(), DriveName(settings_)));
      console_.Flush();
      const bool drive_tells = at_start_ != drives::MediumSeen::kCantTell;
      DriveFile pending;
      while (!environment_.StopRequested() &&
             !NextDiskIn(drive_, drive_tells, settings_.drive_path, last_disk_, pending)) {
        environment_.Sleep(kDiskPollSeconds);
      }
      if (environment_.StopRequested()) return Answer::kStop;
    }
    asked_ = true;
    last_disk_ = StatDrive(settings_.drive_path);
    return Answer::kReady;
  }

  // The number the wait without a prompt names: the next new disk, or
  // the damaged disk asked for.
  int DiskNumberWaited() const { return waited_number_; }

  // The damaged disk of row `index`, asked for until it is in the drive.
  Answer AgainOne(std::size_t index) {
    const int number = static_cast<int>(index) + 1;
    const FolderImage known{InFolder(settings_.directory, rows_[index].image),
                            InFolder(settings_.directory, rows_[index].image + ".map")};
    for (;;) {
      const LoadedMap loaded = LoadMap(known.map);
      const common::Result<std::vector<std::uint8_t>> bytes = ReadImage(known.image);
      // A disk whose files are gone or refused is passed over, said why.
      if (loaded.state != LoadedMap::State::kLoaded) {
        console_.Error(Message(loaded.state == LoadedMap::State::kRefused
                                   ? loaded.message
                                   : CantOpen(known.map, std::strerror(ENOENT))));
        return Answer::kSkip;
      }
      if (!bytes) {
        const common::Error& error = bytes.error();
        console_.Error(Message(error.code != 0 ? CantOpen(known.image, std::strerror(error.code))
                                               : error.message));
        return Answer::kSkip;
      }
      rows_[index].unread = loaded.map.UnreadSectors();
      // Read whole since its row was written (a run of that image alone).
      if (rows_[index].unread == 0) {
        RefreshRow(rows_[index], *bytes, loaded.map);
        return Answer::kReady;
      }
      const std::string name =
          rows_[index].hfs ? rows_[index].volume : NameOfImage(rows_[index].image);
      waited_number_ = number;
      drive_.LetGoOfMedium();
      const Answer answer =
          Ask(InsertDamagedDisk(name, number, rows_[index].unread, DriveName(settings_)), true);
      if (answer != Answer::kReady) return answer;
      drive_.AcceptNewMedium();
      std::vector<std::uint8_t> image = *bytes;
      image.resize(drives::kDiskBytes);
      const DiskComparison comparison = CompareWithImage(drive_, loaded.map, image);
      if (comparison.result == DiskComparison::Result::kDiffers) {
        console_.Error(Message(NotTheDiskOf(DriveName(settings_), known.image, comparison.lba,
                                            comparison.drive_volume, comparison.drive_created,
                                            comparison.image_volume, comparison.image_created)));
        continue;
      }
      // A disk that can't be compared is the one asked for: its run says
      // so and reads on.
      Resume(known, comparison.result == DiskComparison::Result::kSame);
      return Answer::kReady;
    }
  }

  // The disk in the drive into its image in DIR, which `confirmed` tells
  // a comparison found its bytes in.
  void Resume(const FolderImage& known, bool confirmed) {
    Settings disk = settings_;
    disk.name_after_volume = false;
    disk.prompt = false;
    disk.image = known.image;
    disk.map = known.map;
    disk.disk_confirmed = confirmed;
    DiskRun run;
    const common::Outcome outcome = Rescue(disk, drive_, console_, environment_, &run);
    console_.Error(outcome.message);
    if (environment_.StopRequested() && !outcome.ok()) all_whole_ = false;
    Bell();
    if (run.image.empty()) return;
    WriteReport(settings_, run, outcome.message, console_);
    Tabulate(RowOf(run), true);
  }

  // A disk not in DIR, into an image named after its volume. When
  // nothing was read of it, it has no row, and the same disk is asked for
  // again.
  void ReadNewDisk(int number) {
    Settings disk = settings_;
    disk.name_after_volume = true;
    disk.prompt = false;
    disk.image.clear();
    disk.map.clear();
    DiskRun run;
    run.work_files_told = &work_files_told_;
    run.read_before = [this](const std::vector<std::uint8_t>& bytes) {
      const ReadDisk* same = SameDisk(disks_, bytes);
      return same ? same->path : std::string();
    };
    const common::Outcome outcome = Rescue(disk, drive_, console_, environment_, &run);
    console_.Error(outcome.message);
    // An interrupt that cut this disk's reading short leaves it not whole.
    if (environment_.StopRequested() && !outcome.ok()) all_whole_ = false;
    // The disk is done: a bell calls whoever is sorting the box.
    Bell();
    if (!run.same_as.empty()) {
      console_.Write(AlreadyRead(number, FileName(run.same_as)));
      return;
    }
    if (!run.not_ours.empty()) {
      BatchRow row;
      row.unread = drives::kSectors;
      row.status = run.not_ours;
      all_whole_ = false;
      return Tabulate(row, false);
    }
    if (run.image.empty()) return;
    WriteReport(settings_, run, outcome.message, console_);
    const BatchRow row = RowOf(run);
    disks_.push_back({row, run.image, HashOf(run.disk)});
    Tabulate(row, false);
  }

  BatchRow RowOf(const DiskRun& run) {
    if (run.unread > 0) all_whole_ = false;
    BatchRow row;
    row.image = FileName(run.image);
    row.hfs = run.identity.hfs;
    row.volume = run.identity.shown_name;
    row.files = run.identity.files;
    row.unread = run.unread;
    row.damaged = run.identity.damaged_files;
    row.files_folder = run.files_folder;
    return row;
  }

  // The row in the table, in place of its image's row when `update` finds
  // one; summary.csv is written anew at once, so that a batch killed later
  // keeps it.
  void Tabulate(const BatchRow& row, bool update) {
    const auto same_image = [&](const BatchRow& kept) {
      return !row.image.empty() && kept.image == row.image;
    };
    const auto kept = update ? std::find_if(rows_.begin(), rows_.end(), same_image) : rows_.end();
    if (kept != rows_.end()) {
      *kept = row;
    } else {
      rows_.push_back(row);
    }
    (void)ReplaceFile(csv_path_, BatchCsv(rows_, WithFiles()));
  }

  // The "files in" column, with --extract or when an earlier batch's rows
  // have it: a later batch doesn't drop where those files went.
  bool WithFiles() const {
    return settings_.extract || std::any_of(rows_.begin(), rows_.end(), [](const BatchRow& row) {
             return !row.files_folder.empty();
           });
  }

  void Bell() {
    if (settings_.terminal) console_.Write("\a");
  }

  // The table of the box, and summary.csv written the last time.
  common::Outcome End(bool whole) {
    console_.Write(BatchEnd(rows_.size(), settings_.directory) + BatchTable(rows_, WithFiles()));
    if (const auto failure = ReplaceFile(csv_path_, BatchCsv(rows_, WithFiles()))) {
      return common::Outcome::Failed(Message(CantWriteConverted(csv_path_, failure->message)));
    }
    // With a prompt, q ends the batch and an interrupt is a failure;
    // without one, Ctrl-C is how a batch ends, and a box read whole is a
    // success. The interrupted disk's run has said so.
    if (environment_.StopRequested() && settings_.prompt) return common::Outcome::Failed("");
    return whole ? common::Outcome::Done() : common::Outcome::Failed("");
  }

  const Settings& settings_;
  drives::DriveBackend& drive_;
  common::Console& console_;
  RunEnvironment& environment_;
  const std::string csv_path_;
  std::vector<BatchRow> rows_;
  std::vector<ReadDisk> disks_;  // read in this batch, to tell a disk read twice
  std::set<std::string> work_files_told_;
  bool all_whole_ = true;
  bool asked_ = false;  // a disk was asked for already: --no-prompt waits for the next
  DriveFile last_disk_;
  int waited_number_ = 1;
  const drives::MediumSeen at_start_;
};

}  // namespace

common::Outcome RescueBatch(const Settings& settings, drives::DriveBackend& drive,
                            common::Console& console, RunEnvironment& environment) {
  struct stat info;
  // Without a prompt the next disk is seen by the drive (its disk-change
  // line, a USB drive's medium) or, for an image file, as another file at
  // its path.
  const drives::MediumSeen at_start =
      settings.prompt ? drives::MediumSeen::kCantTell : drive.LookAtMedium();
  if (!settings.prompt && at_start == drives::MediumSeen::kCantTell) {
    // A drive that isn't there is told as such, not as one that can't
    // show a change of disk.
    if (::stat(settings.drive_path.c_str(), &info) != 0) {
      return common::Outcome::Failed(Message(CantOpenDrive(settings, std::strerror(errno))));
    }
    if (!S_ISREG(info.st_mode)) {
      return common::Outcome::Failed(Message(NoPromptNeedsChangeOfDisk(DriveName(settings))));
    }
  }
  // --again goes back to a box: a folder that isn't there is a slip of
  // the name, not an empty box to make.
  if (settings.again && ::stat(settings.directory.c_str(), &info) != 0) {
    return common::Outcome::Failed(Message(CantOpen(settings.directory, std::strerror(errno))));
  }
  if (::mkdir(settings.directory.c_str(), 0777) != 0 && errno != EEXIST) {
    return common::Outcome::Failed(Message(CantCreate(settings.directory, std::strerror(errno))));
  }
  if (::stat(settings.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return common::Outcome::Failed(Message(CantCreate(settings.directory, std::strerror(ENOTDIR))));
  }
  // One batch at a time in a box: each writes summary.csv whole from the
  // rows it holds, so that a second one, in another drive, would drop the
  // first one's rows. The lock goes with the process.
  const int box_lock =
      ::openat(AT_FDCWD, settings.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (box_lock < 0) {
    return common::Outcome::Failed(Message(CantOpen(settings.directory, std::strerror(errno))));
  }
  const struct LockHeld {
    int fd;
    ~LockHeld() {
      ::flock(fd, LOCK_UN);  // Windows keeps a folder's lock apart from its descriptor
      ::close(fd);
    }
  } held{box_lock};
  if (::flock(held.fd, LOCK_EX | LOCK_NB) != 0) {
    return common::Outcome::Failed(
        Message(errno == EWOULDBLOCK ? BoxInUse(settings.directory)
                                     : CantOpen(settings.directory, std::strerror(errno))));
  }
  const std::string csv_path = InFolder(settings.directory, "summary.csv");
  if (const std::string refusal = CheckOutputs(settings, {{OutputRole::kSummary, csv_path}});
      !refusal.empty()) {
    return common::Outcome::Failed(Message(refusal));
  }
  common::Result<std::vector<BatchRow>> kept = ReadSummary(csv_path);
  if (!kept) return common::Outcome::Failed(Message(kept.error().message));
  Box box(settings, drive, console, environment, csv_path, std::move(*kept), at_start);
  return settings.again ? box.Again() : box.NewDisks();
}

}  // namespace rescue
