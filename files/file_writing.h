#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/extraction_plan.h"
#include "files/fork_forms.h"
#include "files/loaded_volume.h"
#include "files/settings.h"

// Writing extracted files and folders below DIR/VOLUME through directory
// descriptors: each file created with O_EXCL and O_NOFOLLOW, so nothing is
// written over and no link is followed, and dated after it is written.
namespace files {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd();
  int get() const { return fd_; }

 private:
  int fd_;
};

// The folder `path` below `root`, each step a real folder, no link; -1
// with errno when one is not.
Fd OpenFolder(int root, const std::vector<std::string>& path);
// The same, making each step that is not there: the folders the plan adds
// on its own (the one for entries that lost their folder, a folder a loop
// cut from its path) have no entry of the volume that would make them.
Fd OpenOrMakeFolder(int root, const std::vector<std::string>& path);

// A file's modification time from its Mac date, as this machine's local
// time.
timespec TimeOf(std::uint32_t mac_date);

// Makes `name` in `dir` holding `bytes`, dated `modified` (0: left as
// made). Empty when done; else "NAME: REASON".
std::string WriteNew(int dir, const std::string& name, const std::string& bytes,
                     std::uint32_t modified);

// Makes `name` in `dir` from the text `produce` hands to the sink it is
// given, a piece at a time, written a megabyte at a time. Empty when done;
// else "NAME: REASON".
std::string WriteNewText(
    int dir, const std::string& name,
    const std::function<void(const std::function<void(const std::string&)>&)>& produce);

// A file of the volume to extract, with what its messages call it and
// what is made of it before any thread writes it (the headers of its form,
// its date as this machine's local time, which the C library's time zone
// state makes on one thread only).
struct FileWrite {
  const PlannedEntry* planned = nullptr;
  const volumes::FileEntry* entry = nullptr;
  std::string path;  // DIR/VOLUME/RELATIVE
  Layout main;       // the file NAME
  Layout companion;  // the one beside it, when planned
  std::optional<timespec> modified;
};

FileWrite PlanWrite(const PlannedEntry& planned, const volumes::FileEntry& entry, std::string path,
                    ForkForm form);

// Writes each file (with its companion) below `root`, whose folders exist,
// on a few threads at once: a volume of many small files spends its time
// creating them, which the file system does for several folders at once.
// Each thread reads forks through a piece of its own. The first failure's
// message ("PATH: REASON"), or "".
std::string WriteFiles(const LoadedVolume& volume, int root, const std::vector<FileWrite>& writes);

}  // namespace files
