#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_identity.h"

// The members of a split set that a run was to write and did not reach.
//
// Once a run has written its info file, a join takes whatever stands under
// the set's member names, up to the count, for this set. When the run ends
// before its last part (a failure, a quit, a signal), files under the names
// of the parts it never created were written earlier for another disk or
// file, and a join would mix them in. They are removed, but only what is
// proven stale:
//
//   - the info file this run wrote still stands at its name (the same
//     medium is there: a diskette changed since holds some other set);
//   - the name is that of a part below this run's count that this run did
//     not create;
//   - it is a plain regular file (no link, directory or device), one this
//     run could have overwritten (write permission), and none of the files
//     the run keeps (its inputs, the drives' media, standard input and
//     output, the members it wrote).
//
// Remove() works with async-signal-safe calls only, so a signal handler may
// run it (see interruption.h). Claim holds the signals back; Created, made
// for every part, changes only what the handler reads through atomics.
namespace common {

class StaleMembers {
 public:
  StaleMembers() = default;
  // Moved only before the handler is told of it (settings set up by value).
  StaleMembers(StaleMembers&& other) noexcept;
  StaleMembers& operator=(StaleMembers&&) = delete;

  // This run wrote the info file `info_name` (identity `info`) announcing
  // `count` parts of the set with base name `base`; `kept` are the files
  // the run must keep. Claimed before any part is kept in `kept` with
  // AddMember, which All() leaves out: the parts come through Created.
  void Claim(std::string_view base, const std::string& info_name, const FileIdentity& info,
             int count, const KeptFiles& kept);
  // This run created part `index`.
  void Created(int index, const FileIdentity& part);

  // Removes every proven stale member and returns their names. The claim is
  // over afterwards: a second call removes nothing.
  std::vector<std::string> Remove();
  // The same from a signal handler: tells each name removed to `removed`,
  // allocates nothing.
  void RemoveFromHandler(void (*removed)(const char* name));

 private:
  // Ends the claim; false when there was none or its info file is gone.
  bool EndClaim();
  // Removes the part `index` when it is proven stale.
  bool RemoveIfStale(std::size_t index) const;

  struct Inode {
    DeviceNumber device;
    InodeNumber inode;
  };

  std::atomic<bool> claimed_{false};
  std::string info_name_;
  FileIdentity info_;
  std::string base_;              // the parts' names are made from it
  std::unique_ptr<char[]> name_;  // room for one part's name
  std::size_t count_ = 0;         // parts in the set
  std::atomic<std::size_t> first_not_created_{0};
  std::vector<FileIdentity> kept_;  // the kept files as claimed
  // The parts created, 16 bytes each: room for all is made by Claim, left
  // untouched until written, so Created never moves what the handler may
  // be reading and a long split's memory grows only by what it created.
  std::unique_ptr<Inode[]> created_;
  std::atomic<std::size_t> created_count_{0};
};

}  // namespace common
