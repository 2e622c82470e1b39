// Any file handed to trakkel-files: telling its image form (MacBinary II,
// DiskCopy 4.2, the Apple partition map, a raw volume) gives an image or a
// reason, never a crash, a hang or a read out of bounds; every place it
// gives lies inside the file; and each MFS volume found reads into a file
// tree whose extents stay inside the volume, whatever its block map and
// directory hold, without looking at its unread sectors.
//
// The input is a file written sparsely, so that a seed of a 400K disk in its
// MacBinary and DiskCopy wrappers is a few kilobytes:
//
//   bytes 0-2     the file's size, big-endian, modulo 1 MiB
//   byte 3        the number of unread sectors k (its low 3 bits)
//   then          k sector numbers of the disk's bytes, 2 bytes each
//   then records  a byte offset (3 bytes) and a length (2 bytes, at most
//                 1024), then that many bytes of the file there; every
//                 byte not given is zero
//
// The seeds in corpus/: the MFS disk of the fixtures (its headers, MDB,
// block map and directory; once with a directory sector unread), and an
// hfsutils volume of 800K raw, in a DiskCopy 4.2 image with tags, in one
// without them wrapped in MacBinary II, and in an Apple partition map.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "images/image_detect.h"
#include "volumes/mfs/mfs_volume.h"

namespace {

constexpr std::size_t kMaxFile = 1 << 20;

struct Input {
  std::vector<std::uint8_t>& file;
  std::size_t size = 0;
  hfs::SectorSet unread;  // of the disk's bytes
};

std::size_t Be24(const std::uint8_t* at) { return std::size_t{at[0]} << 16 | at[1] << 8 | at[2]; }

// One buffer for all inputs, cleared only as far as each one's size.
Input Decode(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> file(kMaxFile);
  Input input{file, size >= 3 ? Be24(data) % kMaxFile : 0, {}};
  std::memset(file.data(), 0, input.size);
  std::size_t at = 3;
  const std::size_t unread = at < size ? data[at++] & 7 : 0;
  for (std::size_t i = 0; i < unread && at + 2 <= size; ++i, at += 2) {
    input.unread.insert(static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]));
  }
  while (at + 5 <= size) {
    const std::size_t offset = Be24(data + at);
    const std::size_t length = std::min<std::size_t>(
        std::min<std::size_t>(data[at + 3] << 8 | data[at + 4], 1024), size - at - 5);
    at += 5;
    if (offset < input.size) {
      std::memcpy(file.data() + offset, data + at, std::min(length, input.size - offset));
    }
    at += length;
  }
  return input;
}

void CheckLine(const std::string& line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    fuzz::Check(byte >= 0x20 && byte != 0x7F, "a line holds a control character", line);
  }
}

// The tree as text, for comparing two readings.
std::string Summary(const mfs::ReadResult& read) {
  if (!read.tree) return read.error;
  std::string text = read.tree->volume_name + "\n";
  for (const volumes::FileEntry& entry : read.tree->entries) {
    text += entry.path.back() + " " + std::to_string(entry.data.length) + " " +
            std::to_string(entry.resource.length) + " " +
            std::to_string(entry.data.extents.size()) + " " +
            std::to_string(entry.resource.extents.size()) + "\n";
  }
  for (const std::string& problem : read.tree->problems) text += problem + "\n";
  return text;
}

void CheckTree(const volumes::FileTree& tree, std::uint64_t volume_size) {
  fuzz::Check(!tree.entries.empty() && tree.entries[0].kind == volumes::FileEntry::Kind::kFolder,
              "a tree without its root folder");
  for (const std::string& problem : tree.problems) CheckLine(problem);
  for (const volumes::FileEntry& entry : tree.entries) {
    for (const volumes::ForkPlace* fork : {&entry.data, &entry.resource}) {
      std::uint64_t placed = 0;
      for (const volumes::ByteExtent& extent : fork->extents) {
        fuzz::Check(extent.length > 0, "an empty extent");
        fuzz::Check(extent.offset <= volume_size && extent.length <= volume_size - extent.offset,
                    "an extent beyond the volume");
        placed += extent.length;
      }
      fuzz::Check(fork->complete ? placed == fork->length : placed < fork->length,
                  "a fork's extents differ from its length");
      fuzz::Check(fork->complete == fork->fault.empty(), "an incomplete fork without its fault");
    }
  }
}

void CheckMfs(std::vector<std::uint8_t>& file, std::uint64_t start, std::uint64_t length,
              const hfs::SectorSet& disk_unread, std::uint64_t volume_offset) {
  // The unread sectors of the disk, as sectors of the volume where the
  // volume starts on a sector of the disk.
  hfs::SectorSet unread;
  if (volume_offset % 512 == 0) {
    for (const std::uint32_t sector : disk_unread) {
      if (sector >= volume_offset / 512) {
        unread.insert(static_cast<std::uint32_t>(sector - volume_offset / 512));
      }
    }
  }
  const hfs::Bytes volume(file.data() + start, length);
  const mfs::ReadResult read = mfs::ReadVolume(volume, unread);
  if (!read.tree) {
    fuzz::Check(read.error.rfind("not an MFS volume: ", 0) == 0, "a refusal without its reason",
                read.error);
    return;
  }
  CheckTree(*read.tree, length);
  if (unread.empty()) return;
  // The unread sectors are never looked at: other bytes there change nothing.
  const std::string before = Summary(read);
  for (const std::uint32_t sector : unread) {
    const std::uint64_t at = start + std::uint64_t{sector} * 512;
    if (std::uint64_t{sector} * 512 + 512 > length) continue;
    for (std::size_t i = 0; i < 512; ++i) file[at + i] ^= 0xA5;
  }
  fuzz::Check(Summary(mfs::ReadVolume(volume, unread)) == before,
              "the bytes of an unread sector changed the MFS reading", before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input = Decode(data, size);
  const std::span<const std::uint8_t> file(input.file.data(), input.size);
  const images::Detection found = images::DetectImage(file);
  if (!found.image) {
    fuzz::Check(!found.reason.empty(), "no image and no reason");
    CheckLine(found.reason);
    return 0;
  }
  const images::DetectedImage& image = *found.image;
  fuzz::Check(found.reason.empty(), "an image with a reason", found.reason);
  fuzz::Check(!image.volumes.empty(), "an image without a volume", image.form);
  fuzz::Check(
      image.disk_offset <= input.size && image.disk_length <= input.size - image.disk_offset,
      "the disk's bytes beyond the file", image.form);
  for (const std::string& note : image.notes) CheckLine(note);
  for (const images::VolumeLocation& volume : image.volumes) {
    fuzz::Check(
        volume.offset <= image.disk_length && volume.length <= image.disk_length - volume.offset,
        "a volume beyond the disk's bytes", image.form);
    // HFS volumes have their own target (hfs_volume_fuzzer).
    if (volume.file_system == images::VolumeSystem::kMfs) {
      CheckMfs(input.file, image.disk_offset + volume.offset, volume.length, input.unread,
               volume.offset);
    }
  }
  return 0;
}
