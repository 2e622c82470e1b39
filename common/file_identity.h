#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which file a name or an open descriptor reaches, so that a program can
// tell that an output it is about to empty is one of its inputs under
// another name: a link, another spelling, another device node of the same
// device, or a loop device over the file.
namespace common {

// 64 bits each: on Windows the device is the volume's serial number and the
// inode the file's index (file_identity_windows.cc).
using DeviceNumber = std::uint64_t;
using InodeNumber = std::uint64_t;

struct FileIdentity {
  DeviceNumber device = 0;  // st_dev and st_ino: the file itself
  InodeNumber inode = 0;
  mode_t type = 0;        // the S_IFMT bits of st_mode
  DeviceNumber rdev = 0;  // the device a device node stands for
  // A loop device: the device and inode of the file behind it.
  bool backed = false;
  DeviceNumber backing_device = 0;
  InodeNumber backing_inode = 0;
};

// The identity of what `path` names, links followed; none when it doesn't
// exist (or can't be looked at).
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
// The identity of an open file.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);
// The identity of what `path` names, plainly (no loop device looked into),
// so that a signal handler may ask: async-signal-safe on POSIX. With
// `follow_links` false a symbolic link is itself, of type S_IFLNK (on
// Windows any reparse point). False when nothing is there.
bool IdentityOfName(const char* path, bool follow_links, FileIdentity& file);

// The null device (file_identity_posix.cc, file_identity_windows.cc), which
// keeps nothing.
bool IsNullDevice(const FileIdentity& file);

// True when writing one would change the other: the same file, two nodes of
// one block or character device, a loop device and its backing file, or two
// loop devices over one file. The null device keeps nothing, so it is never
// the same as anything. Only plain comparisons: safe in a signal handler.
bool SameFile(const FileIdentity& a, const FileIdentity& b);
// The same for two names; false when either doesn't exist.
bool SameFile(const std::string& a, const std::string& b);

bool IsRegularFile(const FileIdentity& file);
bool IsBlockDevice(const FileIdentity& file);
// What a program may write its data into: a regular file, or a character
// device (/dev/null to throw the data away), which holds nothing to destroy.
bool IsWritableKind(const FileIdentity& file);
// A FIFO, a socket or a device: no file of data at all (unlike a directory,
// which is one that can't be opened as such).
bool IsSpecialFile(const FileIdentity& file);
// The same for a name: true when `path` stands for such a file now.
bool NamesSpecialFile(const std::string& path);

// What a file a run must never write is to that run.
enum class Kept : std::uint8_t {
  kInput,  // a file the run reads (a source, a member of the set read)
  kDrive,  // the medium in a drive; `name` is the drive letter
  kStandardInput,
  kStandardOutput,
  kOutput,  // a file the run has written already; `name` is its name
};

struct KeptFile {
  Kept kind;
  std::string name;
  FileIdentity identity;
};

// The files a run must not write, each with what it is for the message that
// refuses an output.
class KeptFiles {
 public:
  void Add(Kept kind, std::string name, const FileIdentity& identity);
  // Nothing is added for a path that doesn't exist.
  void AddPath(Kept kind, std::string name, const std::string& path);
  // Standard input and output as they are now.
  void AddStandardStreams();
  // Part `index` of the set with base name `base`: a regular file is kept
  // in 24 bytes and named again only when found, so that the 32767 parts of
  // a long split or join cost little memory. Anything else, or a part of a
  // second set, is kept as Add keeps it.
  void AddMember(Kept kind, std::string_view base, int index, const FileIdentity& identity);
  void AddMemberPath(Kept kind, std::string_view base, int index, const std::string& path);

  // The first kept file that `file` is the same as, or nullptr; valid until
  // the next call. Quick with many kept files (the parts of a long split):
  // most are found by their device and inode alone.
  const KeptFile* Find(const FileIdentity& file) const;
  // The kept files but the parts kept by AddMember.
  const std::vector<KeptFile>& All() const { return files_; }

 private:
  struct Member {
    DeviceNumber device;
    InodeNumber inode;
    std::uint32_t order;  // when it was added, among all kept files
    std::uint16_t index;
    Kept kind;
  };
  // The first part kept as a Member that `file` is the same as, or nullptr.
  const Member* FindMember(const FileIdentity& file) const;
  const Member* FindMemberByInode(DeviceNumber device, InodeNumber inode) const;
  void IndexMember(std::uint32_t position);

  std::vector<KeptFile> files_;
  std::vector<std::uint32_t> orders_;  // when each of files_ was added
  std::map<std::pair<DeviceNumber, InodeNumber>, std::size_t>
      by_inode_;                      // the first entry of each file
  std::vector<std::size_t> devices_;  // device nodes and loop devices, compared one by one
  std::uint32_t added_ = 0;
  std::string member_base_;
  std::vector<Member> members_;
  // Open addressing over members_ by device and inode: a position + 1, or 0
  // for a free slot; never more than half full.
  std::vector<std::uint32_t> member_slots_;
  mutable KeptFile found_member_{Kept::kInput, "", {}};
};

}  // namespace common
