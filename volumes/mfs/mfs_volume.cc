/*
 * Turns the bytes of an MFS disk into a file tree: a root folder followed by the files of its one
 * flat directory. ReadVolume runs a Reader once; ReadMdb must succeed first, since the later steps
 * work from mdb_. ReadDirectory then walks the directory sectors, ReadEntry decodes each entry,
 * and Fork follows its two block chains with MapEntry. Without a usable MDB there is no tree;
 * later damage is noted in tree_.problems and reading goes on.
 */
#include "volumes/mfs/mfs_volume.h"

#include <algorithm>
#include <vector>

#include "volumes/hfs/mac_roman.h"

namespace mfs {

namespace {

using hfs::Be16;
using hfs::Be32;
using hfs::Bytes;
using hfs::kSectorSize;

constexpr std::uint64_t kMdbOffset = 1024;
constexpr std::uint64_t kMdbAndMapBytes = 1024;  // two sectors
constexpr std::uint64_t kMapStart = 64;          // in the MDB
constexpr std::uint16_t kSignature = 0xD2D7;
constexpr std::size_t kEntryFixedBytes = 51;
constexpr std::uint16_t kLastBlock = 1;
constexpr std::uint16_t kFirstBlock = 2;

struct Mdb {
  std::uint32_t created = 0;
  std::uint32_t modified = 0;
  std::uint16_t file_count = 0;
  std::uint16_t directory_start = 0;
  std::uint16_t directory_sectors = 0;
  std::uint32_t block_count = 0;  // those that lie inside the volume
  std::uint32_t block_size = 0;
  std::uint16_t blocks_start = 0;  // sector of allocation block 2
  std::string name;
};

// Good for one Read, which moves tree_ out. It keeps a reference to the caller's unread set, which
// must outlive it.
class Reader {
 public:
  Reader(Bytes volume, const hfs::SectorSet& unread) : volume_(volume), unread_(unread) {}
  ReadResult Read();

 private:
  std::string ReadMdb();
  std::string CheckMdb(std::uint64_t at);
  void ReadDirectory();
  void ReadEntry(Bytes entry, std::uint32_t sector);
  std::string Unreadable(std::uint64_t offset, std::uint64_t length) const {
    return hfs::WhyUnreadable(volume_, unread_, offset, length);
  }
  // The map entry of `block` (2 or more), or why it can't be had.
  std::string MapEntry(std::uint32_t block, std::uint16_t& next) const;
  volumes::ForkPlace Fork(std::uint16_t first_block, std::uint32_t length) const;
  // `block` must be 2 or more, or the unsigned subtraction wraps. With blocks_start 16 and
  // 1024-byte blocks, block 3 lies at 16 * 512 + 1024 = 9216.
  std::uint64_t BlockOffset(std::uint32_t block) const {
    return std::uint64_t{mdb_.blocks_start} * kSectorSize +
           std::uint64_t{block - kFirstBlock} * mdb_.block_size;
  }
  void Problem(std::string text) { tree_.problems.push_back(std::move(text)); }

  Bytes volume_;
  const hfs::SectorSet& unread_;
  Mdb mdb_;
  bool from_copy_ = false;  // the MDB read is the older copy
  volumes::FileTree tree_;
};

// Fills mdb_ and returns an empty string, or the reason the sector can't be used. Fields are
// stored before the last checks, so after a failure mdb_ may hold rejected values.
std::string Reader::CheckMdb(std::uint64_t at) {
  if (std::string why = Unreadable(at, kSectorSize); !why.empty()) return why;
  const Bytes m = volume_.subspan(at, kSectorSize);
  if (Be16(m, 0) != kSignature) return "no MFS signature at byte " + std::to_string(at);
  mdb_.created = Be32(m, 2);
  mdb_.modified = Be32(m, 6);
  mdb_.file_count = Be16(m, 12);
  mdb_.directory_start = Be16(m, 14);
  mdb_.directory_sectors = Be16(m, 16);
  mdb_.block_count = Be16(m, 18);
  mdb_.block_size = Be32(m, 20);
  mdb_.blocks_start = Be16(m, 28);
  // The name field ends where the block map starts, at byte 64; without the cap a bad length byte
  // would pull map bytes into the name.
  const std::size_t name_length = std::min<std::size_t>(m[36], 27);
  mdb_.name.assign(reinterpret_cast<const char*>(m.data() + 37), name_length);
  if (mdb_.block_size == 0 || mdb_.block_size % kSectorSize != 0) {
    return "its allocation block size " + std::to_string(mdb_.block_size) +
           " is not a multiple of 512";
  }
  if (std::uint32_t{mdb_.directory_start} + mdb_.directory_sectors > mdb_.blocks_start) {
    return "its directory (sectors " + std::to_string(mdb_.directory_start) + " to " +
           std::to_string(mdb_.directory_start + mdb_.directory_sectors - 1) +
           ") runs into the allocation blocks at sector " + std::to_string(mdb_.blocks_start);
  }
  return "";
}

std::string Reader::ReadMdb() {
  std::string why = CheckMdb(kMdbOffset);
  // Any complaint about the first MDB leads here, not just an unread sector. From 4096 bytes up,
  // the copy at size - 1024 lies clear of the first MDB and its map, which end at byte 2048. For
  // 409600 bytes it is at 408576, sector 798.
  if (!why.empty() && volume_.size() >= 4 * kMdbAndMapBytes) {
    const std::uint64_t copy = volume_.size() - kMdbAndMapBytes;
    if (CheckMdb(copy).empty()) {
      Problem("master directory block unreadable (" + why + "): read through its copy in sector " +
              std::to_string(copy / kSectorSize) +
              ", which may be older than the volume; its file count and block map are not used");
      from_copy_ = true;
      why.clear();
    }
  }
  if (!why.empty()) return why;
  // Blocks past the volume's end, or map entries past the map's two
  // sectors, are not there to be used.
  const std::uint64_t area = std::uint64_t{mdb_.blocks_start} * kSectorSize;
  // The comparison keeps the unsigned subtraction from wrapping. For 409600 bytes, a start at
  // sector 16 and 1024-byte blocks, (409600 - 8192) / 1024 = 392 whole blocks fit.
  const std::uint64_t fit = area < volume_.size() ? (volume_.size() - area) / mdb_.block_size : 0;
  // An entry takes one and a half bytes, so the 960 bytes of map hold 640.
  const std::uint64_t mapped = (kMdbAndMapBytes - kMapStart) * 2 / 3;
  const std::uint64_t usable = std::min<std::uint64_t>({mdb_.block_count, fit, mapped});
  if (usable < mdb_.block_count) {
    Problem("master directory block: " + std::to_string(mdb_.block_count) +
            " allocation blocks, of which only " + std::to_string(usable) +
            " fit in the volume and its block map");
    // Fork relies on this lowered count to keep block numbers inside the volume and the map.
    mdb_.block_count = static_cast<std::uint32_t>(usable);
  }
  return "";
}

std::string Reader::MapEntry(std::uint32_t block, std::uint16_t& next) const {
  const std::uint32_t k = block - kFirstBlock;
  // Always the map after the MDB itself: the copy's is as old as the copy
  // (on a real disk, that of the freshly formatted volume).
  const std::uint64_t at = kMdbOffset + kMapStart + k * 3 / 2;
  // The two bytes may straddle the map's sectors: block 300 has k = 298 and lies at 1024 + 64 +
  // 447 = 1535, the last byte of sector 2, and runs into sector 3.
  if (std::string why = Unreadable(at, 2); !why.empty()) {
    return "the block map's entry of block " + std::to_string(block) + " is unreadable: " + why;
  }
  const std::uint16_t pair = Be16(volume_, at);
  // Neighbouring entries share a byte. From the map bytes 12 34 56 (hex), k = 0 reads 0x1234 and
  // keeps 0x123; k = 1 reads 0x3456 and keeps 0x456.
  next =
      k % 2 == 0 ? static_cast<std::uint16_t>(pair >> 4) : static_cast<std::uint16_t>(pair & 0xFFF);
  return "";
}

// The fork's extents, following its chain of blocks from `first_block`
// until `length` bytes are placed or the chain can't be followed.
volumes::ForkPlace Reader::Fork(std::uint16_t first_block, std::uint32_t length) const {
  volumes::ForkPlace fork;
  fork.length = length;
  std::uint64_t placed = 0;
  std::vector<bool> seen(mdb_.block_count + kFirstBlock, false);
  std::uint32_t block = first_block;
  // A length of 0 skips the loop: no extents, complete, whatever first_block says.
  while (placed < length) {
    // A 0 here can only be first_block; one read from the map is caught at the end of the loop.
    if (block == kLastBlock || block == 0) {
      fork.fault = "its block chain ends after " + std::to_string(placed) + " of its " +
                   std::to_string(length) + " bytes";
      break;
    }
    if (block < kFirstBlock || block >= mdb_.block_count + kFirstBlock) {
      fork.fault = "its block chain names block " + std::to_string(block) +
                   ", outside the volume's blocks 2 to " +
                   std::to_string(mdb_.block_count + kFirstBlock - 1);
      break;
    }
    // Each pass places at least one byte, so a circular chain would end by itself, but with the
    // same blocks placed twice and the fork called complete.
    if (seen[block]) {
      fork.fault = "its block chain comes back to block " + std::to_string(block);
      break;
    }
    seen[block] = true;
    const std::uint64_t offset = BlockOffset(block);
    const std::uint64_t take = std::min<std::uint64_t>(mdb_.block_size, length - placed);
    // A block that follows on the disk lengthens the last extent: 1024-byte blocks 2, 3, 4, 5 and
    // 95 give one extent of 4096 bytes, then a second.
    if (!fork.extents.empty() &&
        fork.extents.back().offset + fork.extents.back().length == offset) {
      fork.extents.back().length += take;
    } else {
      fork.extents.push_back({offset, take});
    }
    placed += take;
    // Leaving before the map is read means the entry of the fork's last block isn't looked at, so
    // an unread one there does not make the fork incomplete.
    if (placed == length) break;
    std::uint16_t next = 0;
    if (std::string why = MapEntry(block, next); !why.empty()) {
      fork.fault = why;
      break;
    }
    if (next == 0) {
      fork.fault = "its block chain runs into block " + std::to_string(block) +
                   ", whose map entry says it is free";
      break;
    }
    block = next;
  }
  fork.complete = placed == length;
  return fork;
}

// The caller has checked that `entry` holds the fixed part and the whole name. A file with an
// incomplete fork is still listed, with the extents found so far.
void Reader::ReadEntry(Bytes entry, std::uint32_t sector) {
  const std::string name(reinterpret_cast<const char*>(entry.data() + 51), entry[50]);
  volumes::FileEntry file;
  file.kind = volumes::FileEntry::Kind::kFile;
  file.id = Be32(entry, 18);
  file.path = {mdb_.name, name};
  std::copy_n(entry.begin() + 2, 16, file.finder_info.begin());
  file.created = Be32(entry, 42);
  file.modified = Be32(entry, 46);
  file.locked = (entry[0] & 1) != 0;
  file.data = Fork(Be16(entry, 22), Be32(entry, 24));
  file.resource = Fork(Be16(entry, 32), Be32(entry, 34));
  for (const auto& [fork, which] : {std::pair{&file.data, "data"}, {&file.resource, "resource"}}) {
    if (!fork->complete) {
      Problem("directory sector " + std::to_string(sector) + ": the " + which + " fork of '" +
              hfs::DisplayName(name) + "' is incomplete: " + fork->fault);
    }
  }
  tree_.entries.push_back(std::move(file));
}

void Reader::ReadDirectory() {
  std::size_t found = 0;
  // Set when some entries could not be read; a differing count then says nothing about the MDB,
  // and the comparison at the end is skipped.
  bool lost = false;
  for (std::uint32_t i = 0; i < mdb_.directory_sectors; ++i) {
    const std::uint32_t sector = mdb_.directory_start + i;
    const std::uint64_t offset = std::uint64_t{sector} * kSectorSize;
    if (std::string why = Unreadable(offset, kSectorSize); !why.empty()) {
      Problem("directory sector " + std::to_string(sector) +
              " unreadable: the files listed there are missing (" + why + ")");
      lost = true;
      continue;
    }
    const Bytes bytes = volume_.subspan(offset, kSectorSize);
    for (std::size_t at = 0; at < kSectorSize && (bytes[at] & 0x80) != 0;) {
      // The first test guards the second, which reads the name's length at at + 50: for an entry
      // at 470 that would be byte 520 of 512.
      if (at + kEntryFixedBytes > kSectorSize ||
          at + kEntryFixedBytes + bytes[at + 50] > kSectorSize) {
        Problem("directory sector " + std::to_string(sector) + ": the entry at byte " +
                std::to_string(at) + " runs past the sector's end");
        lost = true;
        break;
      }
      const std::size_t size = kEntryFixedBytes + bytes[at + 50];
      ReadEntry(bytes.subspan(at, size), sector);
      ++found;
      // Rounds up to an even offset: from 0, a size of 56 leads to 56, a size of 57 to 58.
      at = (at + size + 1) & ~std::size_t{1};
    }
  }
  if (found != mdb_.file_count && !lost && !from_copy_) {
    Problem("master directory block: it counts " + std::to_string(mdb_.file_count) +
            " files, the directory holds " + std::to_string(found));
  }
}

ReadResult Reader::Read() {
  if (std::string why = ReadMdb(); !why.empty()) return {std::nullopt, "not an MFS volume: " + why};
  tree_.file_system = "MFS";
  tree_.volume_name = mdb_.name;
  tree_.created = mdb_.created;
  tree_.modified = mdb_.modified;
  tree_.size = volume_.size();
  volumes::FileEntry root;
  root.kind = volumes::FileEntry::Kind::kFolder;
  root.path = {mdb_.name};
  root.created = mdb_.created;
  root.modified = mdb_.modified;
  // Added before the directory is read, so the root is entry 0.
  tree_.entries.push_back(std::move(root));
  ReadDirectory();
  return {std::move(tree_), ""};
}

}  // namespace

ReadResult ReadVolume(Bytes volume, const hfs::SectorSet& unread) {
  return Reader(volume, unread).Read();
}

}  // namespace mfs
