// Any disk image, with any sectors unread: the HFS walk of trakkel-rescue
// gives a volume or a refusal, never a crash, a hang or a read out of
// bounds; it never looks at an unread sector; and what it says of the
// sectors and forks stays inside the volume and the fork.
//
// The input is an image written sparsely, so that a seed of a real volume
// is a few kilobytes:
//
//   byte 0        the number of unread sectors k (its low 3 bits)
//   then          k unread sector numbers, 2 bytes each, big-endian
//   then records  a sector number (2 bytes, big-endian) and up to 512 bytes
//                 of its content; every sector not given is zero
//
// Sector numbers are taken modulo 2880. The seeds in corpus/ are real
// volumes made by hfsutils, written this way (their zero sectors left out):
// an empty one, the one of a few files and folders with a two-level
// catalog, that one with a leaf and the root unread, and one with a
// fragmented file whose extents spill into the extents overflow tree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "volumes/hfs/damage_report.h"
#include "volumes/hfs/listing.h"
#include "volumes/hfs/sector_owner.h"
#include "volumes/hfs/volume.h"

namespace {

constexpr std::size_t kSectors = 2880;
constexpr std::size_t kImageSize = kSectors * 512;

std::size_t SectorNumber(const std::uint8_t* bytes) {
  return (bytes[0] << 8 | bytes[1]) % kSectors;
}

struct Input {
  std::vector<std::uint8_t>& image;
  hfs::SectorSet unread;
};

// One image buffer for all inputs: allocating 1.4 MB afresh for each one
// made the target four times slower.
Input Decode(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> image(kImageSize);
  std::memset(image.data(), 0, image.size());
  Input input{image, {}};
  std::size_t at = 0;
  const std::size_t unread = size > 0 ? data[at++] & 7 : 0;
  for (std::size_t i = 0; i < unread && at + 2 <= size; ++i, at += 2) {
    input.unread.insert(static_cast<std::uint32_t>(SectorNumber(data + at)));
  }
  while (at + 2 <= size) {
    const std::size_t sector = SectorNumber(data + at);
    at += 2;
    const std::size_t length = std::min<std::size_t>(512, size - at);
    std::memcpy(input.image.data() + sector * 512, data + at, length);
    at += length;
  }
  return input;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    fuzz::Check(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end", line);
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      fuzz::Check(byte >= 0x20 && byte != 0x7F, "a line holds a control character", line);
    }
    text += line + "\n";
  }
  return text;
}

void CheckForks(const hfs::Volume& volume) {
  const std::uint32_t block_size = volume.mdb.allocation_block_size;
  for (const hfs::CatalogEntry& entry : volume.entries) {
    for (const hfs::Fork* fork : {&entry.data, &entry.resource}) {
      std::uint64_t blocks = 0;
      for (const hfs::Extent& extent : fork->extents) {
        fuzz::Check(extent.block_count > 0, "an empty extent", entry.path);
        fuzz::Check(std::uint32_t{extent.start_block} + extent.block_count <=
                        volume.mdb.allocation_block_count,
                    "an extent beyond the volume", entry.path);
        blocks += extent.block_count;
      }
      fuzz::Check(fork->placed_bytes == blocks * block_size, "placed bytes differ from the extents",
                  entry.path);
      fuzz::Check(blocks <= (std::uint64_t{fork->physical_length} + block_size - 1) / block_size,
                  "more blocks than the physical length needs", entry.path);
      fuzz::Check(fork->logical_length <= fork->placed_bytes || !fork->fault.empty(),
                  "unplaced bytes without a fault", entry.path);
    }
  }
}

// Every fourth sector from `first` (0-3): asking for all of them made the
// target three times slower, and the inputs' sizes vary the sectors asked.
void CheckOwners(const hfs::Volume& volume, std::uint32_t first) {
  for (std::uint32_t sector = first; sector < volume.sector_count; sector += 4) {
    const std::vector<hfs::SectorOwner> owners = hfs::OwnersOf(volume, sector);
    fuzz::Check(!owners.empty(), "a sector without an owner");
    for (const hfs::SectorOwner& owner : owners) {
      if (owner.kind != hfs::SectorOwner::Kind::kFork) continue;
      fuzz::Check(owner.entry < volume.entries.size(), "an owner beyond the entries");
      const hfs::Fork& fork = volume.entries[owner.entry].fork(owner.fork);
      fuzz::Check(owner.data_bytes + owner.slack_bytes == 512, "a sector not of 512 bytes");
      fuzz::Check(owner.fork_offset + 512 <= fork.placed_bytes,
                  "a sector beyond the fork's blocks");
      fuzz::Check(
          owner.data_bytes == 0 || owner.fork_offset + owner.data_bytes <= fork.logical_length,
          "data bytes beyond the logical length");
      fuzz::Check(
          owner.slack_bytes == 0 || owner.fork_offset + owner.data_bytes >= fork.logical_length,
          "slack before the logical end");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input = Decode(data, size);
  const hfs::ParsedVolume parsed = hfs::ParseVolume(input.image, input.unread);
  if (!parsed.volume) {
    fuzz::Check(parsed.error.rfind("not an HFS volume: ", 0) == 0 ||
                    parsed.error.rfind("damaged HFS volume: ", 0) == 0,
                "a refusal without its reason", parsed.error);
  } else {
    CheckForks(*parsed.volume);
    CheckOwners(*parsed.volume, static_cast<std::uint32_t>(size % 4));
  }
  const std::string report = Joined(hfs::DamageReport(parsed, input.unread));
  const std::string listing = parsed.volume ? Joined(hfs::Listing(*parsed.volume)) : "";

  // The unread sectors are never looked at: other bytes there change nothing.
  if (!input.unread.empty()) {
    for (const std::uint32_t sector : input.unread) {
      for (std::size_t i = 0; i < 512; ++i) input.image[sector * 512 + i] ^= 0xA5;
    }
    const hfs::ParsedVolume again = hfs::ParseVolume(input.image, input.unread);
    fuzz::Check(Joined(hfs::DamageReport(again, input.unread)) == report,
                "the bytes of an unread sector changed the report", report);
    fuzz::Check((again.volume ? Joined(hfs::Listing(*again.volume)) : "") == listing,
                "the bytes of an unread sector changed the listing", listing);
  }
  return 0;
}
