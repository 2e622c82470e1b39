#include "rescue/map/map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

LoadedMap Refused(std::string message) {
  LoadedMap refused;
  refused.state = LoadedMap::State::kRefused;
  refused.message = std::move(message);
  return refused;
}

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

LoadedMap Load(const std::string& path, bool any_size) {
  struct stat link;
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return Refused(MapIsALink(path));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return LoadedMap{};
  if (fd < 0) return Refused(CantReadMap(path, std::strerror(errno)));
  struct stat info;
  std::string text;
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (error == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Refused(MapNotARegularFile(path));
  }
  if (error == 0) error = ReadAll(fd, text);
  ::close(fd);
  if (error != 0) return Refused(CantReadMap(path, std::strerror(error)));
  if (text.size() > kLargestMap) {
    return Refused(MapTooLarge(path));
  }

  const images::MapParse parse = images::ParseMap(text);
  if (!parse.ok) {
    return Refused(NotAMapfile(path, parse.line, parse.reason));
  }
  const images::MapBlock& first = parse.blocks.front();
  const images::MapBlock& last = parse.blocks.back();
  const std::int64_t extent = last.pos + last.size;
  if (first.pos != 0 || (extent != drives::kDiskBytes && !any_size)) {
    return Refused(MapOfAnotherExtent(path, first.pos, extent));
  }
  LoadedMap loaded;
  loaded.state = LoadedMap::State::kLoaded;
  loaded.map = images::RescueMap::FromBlocks(parse.blocks);
  loaded.map.current_pos = parse.current_pos;
  loaded.map.current_status = parse.current_status;
  loaded.map.current_pass = parse.current_pass;
  loaded.form = FindFormRecord(text);
  loaded.folder = FindFolderRecord(text);
  return loaded;
}

}  // namespace

LoadedMap LoadMap(const std::string& path) { return Load(path, false); }

LoadedMap LoadMapOfAnySize(const std::string& path) { return Load(path, true); }

std::optional<common::Error> SaveMap(const std::string& path, const std::string& text) {
  return ReplaceFile(path, text);
}

void RemoveStaleSaves(const std::string& path) {
  const std::filesystem::path map = common::HostPath(path);
  const std::string prefix = map.filename().string() + ".";
  std::error_code error;
  const std::filesystem::path directory = map.has_parent_path() ? map.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const std::string_view suffix = std::string_view(name).substr(prefix.size());
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      continue;
    }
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
