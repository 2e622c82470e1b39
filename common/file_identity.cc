#include "common/file_identity.h"

#include <sys/stat.h>

#include "common/split_names.h"

namespace common {
namespace {

bool IsDevice(const FileIdentity& file) { return file.type == S_IFBLK || file.type == S_IFCHR; }

// A loop device (`loop`) over the file `file`.
bool IsBackedBy(const FileIdentity& loop, const FileIdentity& file) {
  return loop.backed && loop.backing_device == file.device && loop.backing_inode == file.inode;
}

}  // namespace

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (IsNullDevice(a) || IsNullDevice(b)) return false;
  if (a.device == b.device && a.inode == b.inode) return true;
  if (IsDevice(a) && a.type == b.type && a.rdev == b.rdev) return true;
  if (IsBackedBy(a, b) || IsBackedBy(b, a)) return true;
  return a.backed && b.backed && a.backing_device == b.backing_device &&
         a.backing_inode == b.backing_inode;
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = IdentityOfPath(a);
  const std::optional<FileIdentity> second = IdentityOfPath(b);
  return first && second && SameFile(*first, *second);
}

bool IsRegularFile(const FileIdentity& file) { return file.type == S_IFREG; }

bool IsBlockDevice(const FileIdentity& file) { return file.type == S_IFBLK; }

bool IsWritableKind(const FileIdentity& file) {
  return file.type == S_IFREG || file.type == S_IFCHR;
}

bool IsSpecialFile(const FileIdentity& file) {
  return file.type == S_IFIFO || file.type == S_IFSOCK || IsDevice(file);
}

void KeptFiles::Add(Kept kind, std::string name, const FileIdentity& identity) {
  const std::size_t index = files_.size();
  files_.push_back({kind, std::move(name), identity});
  orders_.push_back(added_++);
  by_inode_.emplace(std::pair{identity.device, identity.inode}, index);
  if (IsDevice(identity) || identity.backed) devices_.push_back(index);
}

void KeptFiles::AddPath(Kept kind, std::string name, const std::string& path) {
  if (const std::optional<FileIdentity> file = IdentityOfPath(path))
    Add(kind, std::move(name), *file);
}

void KeptFiles::AddStandardStreams() {
  if (const std::optional<FileIdentity> in = IdentityOfDescriptor(0)) {
    Add(Kept::kStandardInput, "standard input", *in);
  }
  if (const std::optional<FileIdentity> out = IdentityOfDescriptor(1)) {
    Add(Kept::kStandardOutput, "standard output", *out);
  }
}

namespace {

std::size_t SlotOf(DeviceNumber device, InodeNumber inode, std::size_t slots) {
  // Inode numbers of one directory mostly run in sequence, and some file
  // systems differ in the high bits only: every bit of both goes into
  // every bit of the slot (the splitmix64 finaliser).
  std::uint64_t key = static_cast<std::uint64_t>(inode) ^
                      (static_cast<std::uint64_t>(device) * 0x9E3779B97F4A7C15ull);
  key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
  key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
  key ^= key >> 31;
  return static_cast<std::size_t>(key) & (slots - 1);
}

}  // namespace

void KeptFiles::AddMember(Kept kind, std::string_view base, int index,
                          const FileIdentity& identity) {
  // The first part names the set; a part of another set is kept whole.
  if (members_.empty()) member_base_ = base;
  if (!IsRegularFile(identity) || index < 0 || index > kMaxParts || base != member_base_) {
    Add(kind, MemberName(base, index), identity);
    return;
  }
  members_.push_back(
      {identity.device, identity.inode, added_++, static_cast<std::uint16_t>(index), kind});
  if (member_slots_.size() < 2 * members_.size()) {
    std::size_t slots = 64;  // a power of two, for the mask
    while (slots < 2 * members_.size()) slots *= 2;
    member_slots_.assign(slots, 0);
    for (std::uint32_t position = 0; position < members_.size(); ++position) IndexMember(position);
  } else {
    IndexMember(static_cast<std::uint32_t>(members_.size() - 1));
  }
}

void KeptFiles::AddMemberPath(Kept kind, std::string_view base, int index,
                              const std::string& path) {
  if (const std::optional<FileIdentity> file = IdentityOfPath(path))
    AddMember(kind, base, index, *file);
}

void KeptFiles::IndexMember(std::uint32_t position) {
  const Member& member = members_[position];
  const std::size_t mask = member_slots_.size() - 1;
  for (std::size_t slot = SlotOf(member.device, member.inode, member_slots_.size());;
       slot = (slot + 1) & mask) {
    const std::uint32_t held = member_slots_[slot];
    if (held == 0) {
      member_slots_[slot] = position + 1;
      return;
    }
    // Only the first part of each file is indexed: it is the one found.
    const Member& other = members_[held - 1];
    if (other.device == member.device && other.inode == member.inode) return;
  }
}

const KeptFiles::Member* KeptFiles::FindMemberByInode(DeviceNumber device,
                                                      InodeNumber inode) const {
  if (member_slots_.empty()) return nullptr;
  const std::size_t mask = member_slots_.size() - 1;
  for (std::size_t slot = SlotOf(device, inode, member_slots_.size());; slot = (slot + 1) & mask) {
    const std::uint32_t held = member_slots_[slot];
    if (held == 0) return nullptr;
    const Member& member = members_[held - 1];
    if (member.device == device && member.inode == inode) return &member;
  }
}

const KeptFiles::Member* KeptFiles::FindMember(const FileIdentity& file) const {
  // A part is a regular file: it is the same as the file of its inode, or
  // as a loop device over it; the null device is the same as nothing.
  if (IsNullDevice(file)) return nullptr;
  const Member* found = FindMemberByInode(file.device, file.inode);
  if (file.backed) {
    const Member* backing = FindMemberByInode(file.backing_device, file.backing_inode);
    if (backing && (!found || backing->order < found->order)) found = backing;
  }
  return found;
}

const KeptFile* KeptFiles::Find(const FileIdentity& file) const {
  // The same matches as SameFile with each entry in turn, the first one
  // taken: the same inode, or a loop device's backing file, by lookup; a
  // device or a loop device among the kept files, one by one.
  std::size_t first = files_.size();
  const auto consider = [&](std::size_t index) {
    if (index < first && SameFile(files_[index].identity, file)) first = index;
  };
  if (const auto same = by_inode_.find({file.device, file.inode}); same != by_inode_.end()) {
    consider(same->second);
  }
  if (file.backed) {
    const auto backing = by_inode_.find({file.backing_device, file.backing_inode});
    if (backing != by_inode_.end()) consider(backing->second);
  }
  for (const std::size_t index : devices_) consider(index);
  const Member* member = FindMember(file);
  if (member && (first == files_.size() || member->order < orders_[first])) {
    FileIdentity identity;
    identity.device = member->device;
    identity.inode = member->inode;
    identity.type = S_IFREG;
    found_member_ = {member->kind, MemberName(member_base_, member->index), identity};
    return &found_member_;
  }
  return first < files_.size() ? &files_[first] : nullptr;
}

}  // namespace common
