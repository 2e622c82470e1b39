#include "common/stale_members.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/interruption.h"
#include "common/split_names.h"

namespace common {

StaleMembers::StaleMembers(StaleMembers&& other) noexcept
    : claimed_(other.claimed_.load()),
      info_name_(std::move(other.info_name_)),
      info_(other.info_),
      names_(std::move(other.names_)),
      first_not_created_(other.first_not_created_.load()),
      kept_(std::move(other.kept_)),
      kept_count_(other.kept_count_.load()) {
  other.claimed_ = false;
}

void StaleMembers::Claim(std::string_view base, const std::string& info_name,
                         const FileIdentity& info, int count, const KeptFiles& kept) {
  std::vector<std::string> names;
  for (int index = 0; index < count; ++index) names.push_back(MemberName(base, index));
  std::vector<FileIdentity> identities;
  for (const KeptFile& file : kept.All()) identities.push_back(file.identity);
  const std::size_t count_kept = identities.size();
  identities.resize(count_kept + names.size());
  const InterruptsHeld held;
  info_name_ = info_name;
  info_ = info;
  names_ = std::move(names);
  kept_ = std::move(identities);
  kept_count_ = count_kept;
  first_not_created_ = 0;
  claimed_ = true;
}

void StaleMembers::Created(int index, const FileIdentity& part) {
  if (!claimed_ || index < 0) return;
  if (const std::size_t count = kept_count_; count < kept_.size()) {
    kept_[count] = part;
    kept_count_ = count + 1;
  }
  if (static_cast<std::size_t>(index) >= first_not_created_) {
    first_not_created_ = static_cast<std::size_t>(index) + 1;
  }
}

std::vector<std::string> StaleMembers::Remove() {
  std::vector<std::string> removed;
  const InterruptsHeld held;
  if (!EndClaim()) return removed;
  for (std::size_t index = first_not_created_; index < names_.size(); ++index) {
    if (RemoveIfStale(index)) removed.push_back(names_[index]);
  }
  return removed;
}

void StaleMembers::RemoveFromHandler(void (*removed)(const char* name)) {
  if (!EndClaim()) return;
  for (std::size_t index = first_not_created_; index < names_.size(); ++index) {
    if (RemoveIfStale(index)) removed(names_[index].c_str());
  }
}

bool StaleMembers::EndClaim() {
  if (!claimed_.exchange(false)) return false;
  // Another medium at the info file's name holds another set, whose members
  // are none of this run's business.
  struct stat info;
  return ::stat(info_name_.c_str(), &info) == 0 && info.st_dev == info_.device &&
         info.st_ino == info_.inode;
}

bool StaleMembers::RemoveIfStale(std::size_t index) const {
  const char* name = names_[index].c_str();
  struct stat info;
  if (::lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  FileIdentity file;
  file.device = info.st_dev;
  file.inode = info.st_ino;
  file.type = S_IFREG;
  for (std::size_t index = 0; index < kept_count_; ++index) {
    if (SameFile(kept_[index], file)) return false;
  }
  return ::access(name, W_OK) == 0 && ::unlink(name) == 0;
}

}  // namespace common
