/*
 * Creates the extracted files and walks their folders, working from directory descriptors instead
 * of whole paths. PlanWrite first turns an entry into a FileWrite holding finished layouts;
 * WriteFiles then shares the list among threads, each of which runs WriteOne with its own Writer.
 * MakeNew creates the file, WriteLayout fills it piece by piece, and the date is set last.
 * Failures travel up as text, with "" for success, and the first one recorded stops further files
 * from being started.
 */
#include "files/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "common/transfer.h"
#include "files/examined_file.h"
#include "files/fork_forms.h"
#include "files/mac_time.h"

namespace files {
namespace {

// Four threads create files as fast as ext4 takes them from one process on
// the machine measured (bench/README.md); more gain nothing.
constexpr unsigned kWriterThreads = 4;

// Reads errno, so it has to be called before another system call can change it.
std::string Errno() { return std::strerror(errno); }

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  return common::WriteAll(fd, bytes.data(), bytes.size()).Complete();
}

bool WriteAll(int fd, const std::string& bytes) {
  return WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// What a file is made of: a layout, and where its forks come from.
struct Source {
  // Borrowed, so the layout must outlive the Source. The two pointers may stay null when the
  // layout holds only kBytes pieces, as in the WriteNew that takes a string.
  const Layout& layout;
  const volumes::FileEntry* entry = nullptr;  // whose forks the layout holds
  ForkReader* forks = nullptr;
};

// Writes the layout into `fd`, each fork as it is read; "" or why not.
std::string WriteLayout(int fd, const Source& source) {
  for (const Piece& piece : source.layout) {
    if (piece.kind == Piece::Kind::kBytes) {
      if (!WriteAll(fd, piece.bytes)) return Errno();
      continue;
    }
    const bool data = piece.kind == Piece::Kind::kDataFork;
    // The fork goes in at the descriptor's current position, so the pieces must be written
    // strictly in layout order: the offsets in a header count on it.
    const VolumeReader::CopyFault fault =
        source.forks->Copy(data ? source.entry->data : source.entry->resource, fd);
    if (!fault.reason.empty()) {
      // A failed write is reported as it is; a failed read gets a prefix, so that the user can
      // tell a bad image from a full disk.
      return fault.write_failed ? fault.reason : "can't read the image: " + fault.reason;
    }
  }
  return "";
}

// Makes `name` in `dir` from `source`, never over anything, dated
// `modified` (none: left as made). The reason it failed, or "".
std::string MakeNew(int dir, const std::string& name, const Source& source,
                    const std::optional<timespec>& modified) {
  const int fd =
      ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Errno();
  std::string fault = WriteLayout(fd, source);
  if (fault.empty() && modified) {
    // The access time is left alone and only the modification time is set. This has to follow the
    // last write, which would otherwise put the current time back.
    const timespec times[2] = {{0, UTIME_OMIT}, *modified};
    ::futimens(fd, times);
  }
  // Some file systems report a failed write only on close, so its result counts too, but it does
  // not replace an earlier reason.
  if (::close(fd) != 0 && fault.empty()) fault = Errno();
  return fault;
}

std::string WriteNew(int dir, const std::string& name, const Source& source,
                     const std::optional<timespec>& modified) {
  std::string fault = MakeNew(dir, name, source, modified);
  return fault.empty() ? "" : name + ": " + fault;
}

// What one thread keeps from file to file: its piece, its pipe, and the
// folder it has open (files come folder by folder).
struct Writer {
  explicit Writer(const LoadedVolume& volume) : forks(volume) {}
  ForkReader forks;
  Fd parent;
  // Points into the plan of the last file written, so the plan must stay alive while the threads
  // run.
  const std::vector<std::string>* parent_path = nullptr;
};

std::string WriteOne(Writer& writer, int root, const FileWrite& write) {
  const PlannedEntry& planned = *write.planned;
  const volumes::FileEntry& entry = *write.entry;
  // The folders are compared by content, so files in a row from one folder share a single walk
  // from the root.
  if (!writer.parent_path || *writer.parent_path != planned.folder) {
    writer.parent = OpenFolder(root, planned.folder);
    writer.parent_path = &planned.folder;
  }
  if (writer.parent.get() < 0) return write.path + ": " + Errno();
  if (std::string e = MakeNew(writer.parent.get(), planned.name,
                              Source{write.main, &entry, &writer.forks}, write.modified);
      !e.empty()) {
    return write.path + ": " + e;
  }
  if (planned.companion.empty()) return "";
  // The companion is named by its path as the file is: DIR/VOLUME/.../._NAME.
  const std::string folder = write.path.substr(0, write.path.size() - planned.name.size());
  if (std::string e = MakeNew(writer.parent.get(), planned.companion,
                              Source{write.companion, &entry, &writer.forks}, write.modified);
      !e.empty()) {
    return folder + planned.companion + ": " + e;
  }
  return "";
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

timespec TimeOf(std::uint32_t mac_date) {
  // Date 0 gives the Unix epoch here; callers that want such a file left as made test for 0 first.
  return {mac_date == 0 ? 0 : MacDateToLocalUnix(mac_date), 0};
}

std::string WriteNew(int dir, const std::string& name, const std::string& bytes,
                     std::uint32_t modified) {
  const Layout layout{{Piece::Kind::kBytes, bytes}};
  return WriteNew(dir, name, Source{layout},
                  modified == 0 ? std::nullopt : std::optional(TimeOf(modified)));
}

namespace {

MacFile MacFileOf(const volumes::FileEntry& entry) {
  MacFile file;
  // The name as the volume has it, not the host name of the plan, which may be escaped or
  // numbered.
  file.name = entry.path.empty() ? "" : entry.path.back();
  std::copy(entry.finder_info.begin(), entry.finder_info.end(), file.finder_info.begin());
  // The extended information forms the second half, from byte 16 on.
  std::copy(entry.extended_finder_info.begin(), entry.extended_finder_info.end(),
            file.finder_info.begin() + 16);
  file.created = entry.created;
  file.modified = entry.modified;
  file.locked = entry.locked;
  file.data_length = entry.data.length;
  file.resource_length = entry.resource.length;
  return file;
}

// The main file's layout and the companion's, by the form.
struct Layouts {
  Layout main;
  Layout companion;
};

Layouts LayoutsOf(const MacFile& file, ForkForm form) {
  const Layout data{{Piece::Kind::kDataFork, ""}};
  switch (form) {
    case ForkForm::kAppleDouble:
      return {data, AppleDouble(file)};
    case ForkForm::kMacBinary: {
      Layout bin = MacBinary(file);
      // An empty layout means that no MacBinary header could be made for this file; it is then
      // written as AppleSingle under the name already planned.
      return {bin.empty() ? AppleSingle(file) : std::move(bin), {}};
    }
    case ForkForm::kAppleSingle:
      return {AppleSingle(file), {}};
    case ForkForm::kData:
      // Made even for an entry without a resource fork: WriteOne ignores it when the plan names no
      // companion.
      return {data, {{Piece::Kind::kResourceFork, ""}}};
  }
  return {data, {}};
}

}  // namespace

// The result keeps pointers to `planned` and `entry`, so neither may move or be destroyed before
// WriteFiles returns.
FileWrite PlanWrite(const PlannedEntry& planned, const volumes::FileEntry& entry, std::string path,
                    ForkForm form) {
  Layouts layouts = LayoutsOf(MacFileOf(entry), form);
  return {&planned,
          &entry,
          std::move(path),
          std::move(layouts.main),
          std::move(layouts.companion),
          entry.modified == 0 ? std::nullopt : std::optional(TimeOf(entry.modified))};
}

std::string WriteNewText(
    int dir, const std::string& name,
    const std::function<void(const std::function<void(const std::string&)>&)>& produce) {
  const int fd =
      ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return name + ": " + Errno();
  constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  std::string pending;
  std::string fault;
  const auto flush = [&] {
    // The first fault stays. Later text is dropped unwritten, since the sink has no way to tell
    // `produce` to stop.
    if (fault.empty() && !WriteAll(fd, pending)) fault = Errno();
    pending.clear();
  };
  produce([&](const std::string& piece) {
    pending += piece;
    if (pending.size() >= kFlushAt) flush();
  });
  // Writes what is left below the flush size; it must come before the close.
  flush();
  if (::close(fd) != 0 && fault.empty()) fault = Errno();
  return fault.empty() ? "" : name + ": " + fault;
}

namespace {

// The folder `path` below `root`, each step a real folder, no link; with
// `make`, a step that is not there is made first.
Fd WalkFolders(int root, const std::vector<std::string>& path, bool make) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  // A duplicate, so that the caller's `root` stays open when the result is closed. An empty path
  // returns this copy of the root.
  Fd at(::dup(root));
  for (const std::string& name : path) {
    Fd next(::openat(at.get(), name.c_str(), kFlags));
    // Only a missing step is made. A link or a plain file in its place fails with another error
    // and ends the walk.
    if (make && next.get() < 0 && errno == ENOENT && ::mkdirat(at.get(), name.c_str(), 0777) == 0) {
      next = Fd(::openat(at.get(), name.c_str(), kFlags));
    }
    // Move assignment swaps, so the folder just left is closed when `next` goes out of scope.
    at = std::move(next);
    if (at.get() < 0) break;
  }
  return at;
}

}  // namespace

Fd OpenFolder(int root, const std::vector<std::string>& path) {
  return WalkFolders(root, path, false);
}

Fd OpenOrMakeFolder(int root, const std::vector<std::string>& path) {
  return WalkFolders(root, path, true);
}

std::string WriteFiles(const LoadedVolume& volume, int root, const std::vector<FileWrite>& writes) {
  std::atomic<std::size_t> next{0};
  std::mutex fault_mutex;
  std::string fault;
  const auto work = [&] {
    Writer writer(volume);
    // The shared counter hands each index to one thread only, whichever is free next.
    for (std::size_t i = next++; i < writes.size(); i = next++) {
      std::string failed = WriteOne(writer, root, writes[i]);
      if (failed.empty()) continue;
      const std::lock_guard<std::mutex> lock(fault_mutex);
      if (fault.empty()) fault = std::move(failed);
      // Moves the counter past the end so that the other threads stop after the file they are on.
      // The fault kept is the first recorded, not necessarily the earliest in the list.
      next = writes.size();
      return;
    }
  };
  // The calling thread works too, hence the minus one. With 8 cores and 40 files, min(3, 2) gives
  // 2 helpers and so 3 threads; below 16 files there are none. The clamp also covers a core count
  // reported as 0.
  const auto helpers = std::min<std::size_t>(
      std::clamp(std::thread::hardware_concurrency(), 1u, kWriterThreads) - 1, writes.size() / 16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return fault;
}

}  // namespace files
