#include "rescue/map/map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/host_path.h"
#include "common/transfer.h"
#include "images/map_format.h"
#include "rescue/files/whole_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// A map of a diskette is a few hundred bytes, at most some megabytes when
// every byte is a block of its own: anything larger is no map of one.
constexpr std::size_t kLargestMap = 64 << 20;

// The whole file, or the errno of what failed; kLargestMap + 1 bytes at
// most.
int ReadAll(int fd, std::string& text) {
  char block[65536];
  for (;;) {
    const common::Transfer got = common::ReadAll(fd, block, sizeof block);
    if (got.Failed()) return got.error;
    text.append(block, got.done);
    if (got.Stopped() || text.size() > kLargestMap) return 0;
  }
}

// The lines of a map as they are read, to its reader and to the search for
// the heading's records.
class LineTaker {
 public:
  explicit LineTaker(images::MapReader& reader) : reader_(reader) {}

  void Take(std::string_view line) {
    if (!reader_.Take(line)) return;
    if (!form_line_ && IsFormRecordLine(line)) form_line_ = std::string(line);
    if (!folder_line_ && IsFolderRecordLine(line)) folder_line_ = std::string(line);
  }
  std::optional<FormRecord> form() const {
    return form_line_ ? FindFormRecord(*form_line_) : std::nullopt;
  }
  std::optional<FolderRecord> folder() const {
    return folder_line_ ? FindFolderRecord(*folder_line_) : std::nullopt;
  }

 private:
  images::MapReader& reader_;
  std::optional<std::string> form_line_, folder_line_;
};

// Reads the file a block at a time, each whole line to `lines` (a line cut
// by a block's end waits for the rest). Its bytes, kLargestMap + 1 at most,
// or the errno of what failed; once the reader refused a line the rest is
// only counted, as a file too large or unreadable is told first.
int ReadLines(int fd, images::MapReader& reader, LineTaker& lines, std::size_t& bytes) {
  char block[65536];
  std::string cut;  // the start of a line the block before ended in
  bytes = 0;
  for (;;) {
    const common::Transfer got = common::ReadAll(fd, block, sizeof block);
    if (got.Failed()) return got.error;
    bytes += got.done;
    if (bytes > kLargestMap) return 0;
    std::string_view data(block, got.done);
    while (!data.empty() && !reader.refused()) {
      const std::size_t end = data.find('\n');
      if (end == std::string_view::npos) {
        cut.append(data);
        break;
      }
      if (cut.empty()) {
        lines.Take(data.substr(0, end));
      } else {
        cut.append(data.substr(0, end));
        lines.Take(cut);
        cut.clear();
      }
      data.remove_prefix(end + 1);
    }
    if (got.Stopped()) {
      if (!cut.empty()) lines.Take(cut);
      return 0;
    }
  }
}

// What both readers give: the state, message and records of a LoadedMap
// without its map, and what a ScannedMap tells.
struct MapRead {
  LoadedMap loaded;
  ScannedMap scanned;
  images::MapStatusLine status_line;
};

MapRead Read(const std::string& path, bool any_size,
             const std::function<void(const images::MapBlock&)>& take) {
  MapRead read;
  const auto refused = [&](std::string message) {
    read.loaded.state = read.scanned.state = LoadedMap::State::kRefused;
    read.loaded.message = read.scanned.message = std::move(message);
    return std::move(read);
  };
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return refused(MapIsALink(path));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return read;
  if (fd < 0) return refused(CantReadMap(path, std::strerror(errno)));
  struct stat info;
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    return refused(MapNotARegularFile(path));
  }
  std::int64_t read_end = 0;
  images::MapReader reader([&](const images::MapBlock& block) {
    if (block.status == images::kFinished) read_end = block.pos + block.size;
    take(block);
  });
  LineTaker lines(reader);
  std::size_t bytes = 0;
  if (error == 0) error = ReadLines(fd, reader, lines, bytes);
  ::close(fd);
  if (error != 0) return refused(CantReadMap(path, std::strerror(error)));
  if (bytes > kLargestMap) return refused(MapTooLarge(path));
  if (!reader.Finish()) return refused(NotAMapfile(path, reader.line(), reader.reason()));
  const std::int64_t extent = reader.end();
  if (reader.first_pos() != 0 || (extent != drives::kDiskBytes && !any_size)) {
    return refused(MapOfAnotherExtent(path, reader.first_pos(), extent));
  }
  read.loaded.state = read.scanned.state = LoadedMap::State::kLoaded;
  read.status_line = reader.status_line();
  read.loaded.form = lines.form();
  read.loaded.folder = lines.folder();
  read.scanned.size = extent;
  read.scanned.read_end = read_end;
  return read;
}

LoadedMap Load(const std::string& path, bool any_size) {
  images::RescueMap map(0);
  MapRead read = Read(path, any_size, [&](const images::MapBlock& block) { map.Append(block); });
  if (read.loaded.state != LoadedMap::State::kLoaded) return std::move(read.loaded);
  read.loaded.map = std::move(map);
  read.loaded.map.current_pos = read.status_line.current_pos;
  read.loaded.map.current_status = read.status_line.current_status;
  read.loaded.map.current_pass = read.status_line.current_pass;
  return std::move(read.loaded);
}

}  // namespace

LoadedMap LoadMap(const std::string& path) { return Load(path, false); }

LoadedMap LoadMapOfAnySize(const std::string& path) { return Load(path, true); }

ScannedMap ScanMap(const std::string& path, bool any_size,
                   const std::function<void(const images::MapBlock&)>& take) {
  return Read(path, any_size, take).scanned;
}

std::optional<common::Error> SaveMap(const std::string& path, const std::string& text) {
  return ReplaceFile(path, text);
}

void RemoveStaleSaves(const std::string& path) {
  const std::filesystem::path map = common::HostPath(path);
  const std::string prefix = map.filename().string() + std::string(kSavingMark);
  std::error_code error;
  const std::filesystem::path directory = map.has_parent_path() ? map.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (!MadeFromTemplate(name, prefix)) continue;
    const std::string stale = (directory / common::HostPath(name)).string();
    const int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat info;
    std::string text;
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, text) == 0 &&
                      text.starts_with("# " + MapCreator().substr(0, MapCreator().rfind(' ')));
    ::close(fd);
    if (ours) ::unlink(stale.c_str());
  }
}

}  // namespace rescue
