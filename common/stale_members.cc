/*
 * Deletes leftover files under the names of parts a run did not get to. Claim records the set and
 * the files to keep, Created then notes each part as it is made, and Remove or RemoveFromHandler
 * ends the claim and tests the remaining names one by one. The atomics carry the state that a
 * signal may interrupt, so the order in which they are written matters.
 */
#include "common/stale_members.h"

#include <unistd.h>

#include "common/interruption.h"
#include "common/split_names.h"

namespace common {

// The source gives up its claim, so only the new object can remove anything.
StaleMembers::StaleMembers(StaleMembers&& other) noexcept
    : claimed_(other.claimed_.load()),
      info_name_(std::move(other.info_name_)),
      info_(other.info_),
      base_(std::move(other.base_)),
      name_(std::move(other.name_)),
      count_(other.count_),
      first_not_created_(other.first_not_created_.load()),
      kept_(std::move(other.kept_)),
      created_(std::move(other.created_)),
      created_count_(other.created_count_.load()) {
  other.claimed_ = false;
}

void StaleMembers::Claim(std::string_view base, const std::string& info_name,
                         const FileIdentity& info, int count, const KeptFiles& kept) {
  // The lists and buffers are built before signals are held, which leaves mostly moves for the
  // held stretch.
  std::vector<FileIdentity> identities;
  for (const KeptFile& file : kept.All()) identities.push_back(file.identity);
  const std::size_t parts = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::unique_ptr<char[]> name(new char[base.size() + kMemberSuffixRoom]);
  // Not value-initialised: pages of it that no part reaches stay unused.
  std::unique_ptr<Inode[]> created(new Inode[parts > 0 ? parts : 1]);
  const InterruptsHeld held;
  info_name_ = info_name;
  info_ = info;
  base_ = base;
  name_ = std::move(name);
  count_ = parts;
  kept_ = std::move(identities);
  created_ = std::move(created);
  created_count_ = 0;
  first_not_created_ = 0;
  // Set last, when every field a removal reads is in place.
  claimed_ = true;
}

void StaleMembers::Created(int index, const FileIdentity& part) {
  if (!claimed_ || index < 0) return;
  // The entry is filled before the count that makes it visible, so a handler arriving in between
  // sees finished entries only.
  if (const std::size_t count = created_count_; count < count_) {
    created_[count] = {part.device, part.inode};
    created_count_ = count + 1;
  }
  // One past the highest index created: after parts 0 and 1 it is 2, where removal starts.
  if (static_cast<std::size_t>(index) >= first_not_created_) {
    first_not_created_ = static_cast<std::size_t>(index) + 1;
  }
}

std::vector<std::string> StaleMembers::Remove() {
  std::vector<std::string> removed;
  const InterruptsHeld held;
  if (!EndClaim()) return removed;
  for (std::size_t index = first_not_created_; index < count_; ++index) {
    if (RemoveIfStale(index)) removed.push_back(name_.get());
  }
  return removed;
}

void StaleMembers::RemoveFromHandler(void (*removed)(const char* name)) {
  if (!EndClaim()) return;
  for (std::size_t index = first_not_created_; index < count_; ++index) {
    if (RemoveIfStale(index)) removed(name_.get());
  }
}

bool StaleMembers::EndClaim() {
  // The exchange lets one caller through, and the claim is spent even if the info file then proves
  // to be another.
  if (!claimed_.exchange(false)) return false;
  // Another medium at the info file's name holds another set, whose members
  // are none of this run's business.
  FileIdentity info;
  return IdentityOfName(info_name_.c_str(), true, info) && info.device == info_.device &&
         info.inode == info_.inode;
}

bool StaleMembers::RemoveIfStale(std::size_t index) const {
  char* name = name_.get();
  WriteMemberName(name, base_, static_cast<int>(index));
  FileIdentity file;
  if (!IdentityOfName(name, false, file) || !IsRegularFile(file)) return false;
  for (const FileIdentity& kept : kept_) {
    if (SameFile(kept, file)) return false;
  }
  // A part created is a regular file or a device: the same as a regular
  // file only by its inode.
  for (std::size_t created = 0; created < created_count_; ++created) {
    if (created_[created].device == file.device && created_[created].inode == file.inode)
      return false;
  }
  // On POSIX, unlink depends on the directory's permissions, not the file's, so write access to
  // the file is asked for separately.
  return ::access(name, W_OK) == 0 && ::unlink(name) == 0;
}

}  // namespace common
