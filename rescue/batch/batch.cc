#include "rescue/batch/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "common/csv.h"
#include "rescue/files/image_bytes.h"
#include "rescue/files/image_paths.h"
#include "rescue/files/run_outputs.h"
#include "rescue/files/whole_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// How often --no-prompt looks for the next disk at an image file's path.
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
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_size};
}

// Whether the drive holds another disk than the one read last: one that a
// drive which tells saw put in, or another file at an image file's path.
bool NextDiskIn(drives::DriveBackend& drive, bool drive_tells, const std::string& path,
                const DriveFile& last_disk) {
  if (drive_tells) return drive.LookAtMedium() == drives::MediumSeen::kChanged;
  return !(StatDrive(path) == last_disk);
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

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// The heading, then what the terminal showed: the summary and the report.
std::string ReportText(const DiskRun& run) { return run.heading + run.summary + run.report; }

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
void WriteReport(const Settings& settings, const DiskRun& run, common::Console& console) {
  const std::string path = ReportPath(run.image);
  std::string failure = CheckOutputs(settings, {{OutputRole::kReport, path}});
  if (failure.empty()) {
    if (const auto replaced = ReplaceFile(path, ReportText(run))) {
      failure = CantWriteConverted(path, replaced->message);
    }
  }
  if (!failure.empty()) console.Error(Message(failure));
}

}  // namespace

std::string BatchTable(const std::vector<BatchRow>& rows) {
  const std::vector<std::string> heads = {"disk",  "image",  "volume",
                                          "files", "unread", "damaged files"};
  std::vector<std::vector<std::string>> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BatchRow& row = rows[i];
    cells.push_back({std::to_string(i + 1), row.image, row.hfs ? row.volume : "-",
                     row.hfs ? std::to_string(row.files) : "-", std::to_string(row.unread),
                     row.hfs ? std::to_string(row.damaged) : "-"});
  }
  std::vector<std::size_t> widths;
  for (const std::string& head : heads) widths.push_back(head.size());
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    }
  }
  // Names to the left, numbers to the right.
  const auto format = [&](const std::vector<std::string>& line) {
    std::string text;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const bool name = c == 1 || c == 2;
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

std::string BatchCsv(const std::vector<BatchRow>& rows) {
  std::string csv = "disk,image,volume,files,unread_sectors,damaged_files\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const BatchRow& row = rows[i];
    csv += common::CsvRow({std::to_string(i + 1), row.image, row.volume,
                           row.hfs ? std::to_string(row.files) : "", std::to_string(row.unread),
                           row.hfs ? std::to_string(row.damaged) : ""});
  }
  return csv;
}

common::Outcome RescueBatch(const Settings& settings, drives::DriveBackend& drive,
                            common::Console& console, RunEnvironment& environment) {
  struct stat info;
  // Without a prompt the next disk is seen by the drive (its disk-change
  // line, a USB drive's medium) or, for an image file, as another file at
  // its path.
  const drives::MediumSeen at_start =
      settings.prompt ? drives::MediumSeen::kCantTell : drive.LookAtMedium();
  const bool drive_tells = at_start != drives::MediumSeen::kCantTell;
  if (!settings.prompt && !drive_tells &&
      (::stat(settings.drive_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) {
    return common::Outcome::Failed(Message(NoPromptNeedsChangeOfDisk(DriveName(settings))));
  }
  if (::mkdir(settings.directory.c_str(), 0777) != 0 && errno != EEXIST) {
    return common::Outcome::Failed(Message(CantCreate(settings.directory, std::strerror(errno))));
  }
  if (::stat(settings.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return common::Outcome::Failed(Message(CantCreate(settings.directory, std::strerror(ENOTDIR))));
  }
  const std::string csv_path =
      settings.directory + (settings.directory.ends_with('/') ? "" : "/") + "summary.csv";
  if (const std::string refusal = CheckOutputs(settings, {{OutputRole::kSummary, csv_path}});
      !refusal.empty()) {
    return common::Outcome::Failed(Message(refusal));
  }
  std::vector<ReadDisk> disks;
  bool all_whole = true;
  DriveFile last_disk;
  // A real drive's first disk is read at once when one is in; after a disk
  // that gave nothing the drive waits for another.
  bool first_look = true;
  for (int number = 1; !environment.StopRequested();) {
    if (settings.prompt) {
      console.Write(InsertNumberedDisk(number, DriveName(settings)));
      const std::optional<std::string> answer = console.ReadLine();
      if (!answer || environment.StopRequested()) break;
      if (answer->starts_with("q") || answer->starts_with("Q")) break;
    } else if (number > 1 || !disks.empty() ||
               (drive_tells && (!first_look || at_start == drives::MediumSeen::kNone))) {
      console.Write(WaitingForDisk(number, DriveName(settings)));
      console.Flush();
      while (!environment.StopRequested() &&
             !NextDiskIn(drive, drive_tells, settings.drive_path, last_disk)) {
        environment.Sleep(kDiskPollSeconds);
      }
      if (environment.StopRequested()) break;
    }
    first_look = false;
    last_disk = StatDrive(settings.drive_path);
    Settings disk = settings;
    disk.name_after_volume = true;
    disk.prompt = false;
    disk.image.clear();
    disk.map.clear();
    DiskRun run;
    run.read_before = [&disks](const std::vector<std::uint8_t>& bytes) {
      const ReadDisk* same = SameDisk(disks, bytes);
      return same ? same->path : std::string();
    };
    const common::Outcome outcome = Rescue(disk, drive, console, environment, &run);
    console.Error(outcome.message);
    // An interrupt that cut this disk's reading short leaves it not whole.
    if (environment.StopRequested() && !outcome.ok()) {
      all_whole = false;
    }
    // The disk is done: a bell calls whoever is sorting the box.
    if (settings.terminal) console.Write("\a");
    if (!run.same_as.empty()) {
      console.Write(AlreadyRead(number, FileName(run.same_as)));
      continue;
    }
    if (run.image.empty()) continue;  // nothing read: the same disk is asked for again
    WriteReport(settings, run, console);
    BatchRow row{FileName(run.image), run.identity.hfs, run.identity.shown_name,
                 run.identity.files,  run.unread,       run.identity.damaged_files};
    disks.push_back({row, run.image, HashOf(run.disk)});
    if (run.unread > 0) all_whole = false;
    ++number;
  }
  std::vector<BatchRow> rows;
  for (const ReadDisk& disk : disks) rows.push_back(disk.row);
  console.Write(BatchEnd(rows.size(), settings.directory) + BatchTable(rows));
  if (const auto failure = ReplaceFile(csv_path, BatchCsv(rows))) {
    return common::Outcome::Failed(Message(CantWriteConverted(csv_path, failure->message)));
  }
  // With a prompt, q ends the batch and an interrupt is a failure; without
  // one, Ctrl-C is how a batch ends, and a box read whole is a success.
  // The interrupted disk's run has said so.
  if (environment.StopRequested() && settings.prompt) return common::Outcome::Failed("");
  return all_whole ? common::Outcome::Done() : common::Outcome::Failed("");
}

}  // namespace rescue
