/*
 * Finds the HFS and MFS volumes in a file's bytes by taking its wrappers off from the outside in.
 * DetectImage narrows a MacBinary file to its data fork, then DetectDisk offers the bytes to
 * TryDiskCopy, TryPartitionMap and RawVolume in turn, with CheckMdb judging whatever might be a
 * volume. A nullopt from a Try function means "not this form, go on"; a Detection without an image
 * is final and carries the reason. Each layer hands down its offset and a suffix for the form's
 * name, so disk_offset counts from the file's start, but a volume's offset from the disk's.
 */
#include "images/image_detect.h"

#include <algorithm>
#include <string_view>

#include "common/big_endian.h"
#include "images/diskcopy.h"
#include "images/macbinary.h"

namespace images {

const char* VolumeSystemName(VolumeSystem system) {
  return system == VolumeSystem::kMfs ? "MFS" : "HFS";
}

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kSector = 512;
// Also the distance from the disk's end to the HFS copy of this block; RawVolume uses it both
// ways.
constexpr std::uint64_t kMdbOffset = 1024;
constexpr std::uint16_t kHfsSignature = 0x4244;  // 'BD'
constexpr std::uint16_t kMfsSignature = 0xD2D7;
constexpr std::uint16_t kHfsPlusSignature = 0x482B;  // 'H+'

// Neither this nor Long checks bounds: the caller must already know that the 2 or 4 bytes at `at`
// lie inside the span.
std::uint16_t Word(Bytes bytes, std::uint64_t at) { return common::BigEndian16(bytes.data() + at); }
std::uint32_t Long(Bytes bytes, std::uint64_t at) { return common::BigEndian32(bytes.data() + at); }

// The file system whose master directory block starts at `at`, or why
// there is none: the MDB's own fields must make sense, so that a stray
// signature is not taken for a volume.
struct VolumeCheck {
  // Empty when no volume was accepted, and only then does `reason` say anything.
  std::optional<VolumeSystem> system;
  std::string reason;
};

VolumeCheck CheckMdb(Bytes volume, std::uint64_t at) {
  // One test guards all the reads below, the furthest of which is the word at 28.
  if (volume.size() < at + 64) {
    return {std::nullopt, "only " + std::to_string(volume.size()) +
                              " bytes, too few for a volume's master directory block"};
  }
  const std::uint16_t signature = Word(volume, at);
  if (signature == kHfsSignature) {
    const std::uint32_t block_size = Long(volume, at + 20);
    if (block_size == 0 || block_size % kSector != 0 || Word(volume, at + 18) == 0) {
      return {std::nullopt, "'BD' at byte " + std::to_string(at) +
                                " but no HFS master directory block (allocation block size " +
                                std::to_string(block_size) + ", " +
                                std::to_string(Word(volume, at + 18)) + " blocks)"};
    }
    return {VolumeSystem::kHfs, ""};
  }
  if (signature == kMfsSignature) {
    const std::uint32_t block_size = Long(volume, at + 20);
    // The directory's start and length must not reach past the word at 28: 4 + 12 fits a limit of
    // 16 but not one of 15. The sum is 32 bits wide because two 16-bit fields can exceed 65535.
    const std::uint32_t directory_end =
        std::uint32_t{Word(volume, at + 14)} + Word(volume, at + 16);
    if (block_size == 0 || block_size % kSector != 0 || directory_end > Word(volume, at + 28)) {
      return {std::nullopt, "0xD2D7 at byte " + std::to_string(at) +
                                " but no MFS master directory block (allocation block size " +
                                std::to_string(block_size) + ")"};
    }
    return {VolumeSystem::kMfs, ""};
  }
  if (signature == kHfsPlusSignature || signature == 0x4858) {
    return {std::nullopt, "an HFS Plus volume, which is not read"};
  }
  return {std::nullopt, "no HFS or MFS signature at byte " + std::to_string(at)};
}

// A volume filling `disk`: by its MDB, or for HFS by the copy of it in the
// second sector from the end when the MDB itself is unreadable.
Detection RawVolume(Bytes disk, std::string form, std::uint64_t disk_offset) {
  VolumeCheck check = CheckMdb(disk, kMdbOffset);
  // From 3072 bytes on, the copy starts at byte 2048 or later, so it can't be the very block just
  // refused. On a disk of 819200 bytes it is at 818176.
  if (!check.system && disk.size() >= 3 * kMdbOffset) {
    const VolumeCheck copy = CheckMdb(disk, disk.size() - kMdbOffset);
    // When the copy is no HFS block either, `check` keeps its first reason, so the message speaks
    // of byte 1024 and not of the disk's end.
    if (copy.system == VolumeSystem::kHfs) check = copy;
  }
  if (!check.system) return {std::nullopt, check.reason};
  DetectedImage image;
  image.form = std::move(form);
  image.disk_offset = disk_offset;
  image.disk_length = disk.size();
  image.volumes.push_back({0, disk.size(), *check.system, std::nullopt, {}});
  return {std::move(image), ""};
}

// A NUL-padded field as text fit for a message: other bytes that are not
// printable ASCII become '?'.
std::string FixedText(Bytes bytes, std::uint64_t at, std::size_t length) {
  std::string text(reinterpret_cast<const char*>(bytes.data() + at), length);
  // Without a NUL, find gives npos and min keeps the full length.
  text.resize(std::min(text.find('\0'), text.size()));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return text;
}

// The partition map whose entries are `unit` bytes apart, in units of `unit`.
Detection PartitionMap(Bytes disk, std::uint64_t unit, std::uint64_t disk_offset,
                       std::string form) {
  DetectedImage image;
  image.form = std::move(form);
  image.disk_offset = disk_offset;
  image.disk_length = disk.size();
  // Counts whole units, so an entry numbered below this lies fully inside the disk and its fields
  // can be read without further tests.
  const std::uint64_t units_held = disk.size() / unit;
  const std::uint32_t declared = Long(disk, unit + 4);
  std::string other_systems;
  for (std::uint64_t entry = 1; entry <= declared; ++entry) {
    if (entry >= units_held) {
      image.notes.push_back("partition map: entries " + std::to_string(entry) + " to " +
                            std::to_string(declared) + " lie past the image's end");
      break;
    }
    const std::uint64_t at = entry * unit;
    if (Word(disk, at) != 0x504D) break;  // 'PM': the map ends before its count
    const std::string name = FixedText(disk, at + 16, 32);
    const std::string type = FixedText(disk, at + 48, 32);
    if (type != "Apple_HFS" && type != "Apple_MFS") continue;
    // The long at 80 is where the data begins within the partition, so it is added to the start
    // and taken off the length: start 64, 800 blocks and 16 here give 784 blocks from block 80.
    // The 64-bit sums can't wrap and slip through the bounds test below.
    const std::uint64_t start = std::uint64_t{Long(disk, at + 8)} + Long(disk, at + 80);
    const std::uint64_t blocks = Long(disk, at + 12);
    // A data start at or past the partition's end gives 0, where a plain unsigned subtraction
    // would wrap to a huge length.
    const std::uint64_t length = blocks > Long(disk, at + 80) ? (blocks - Long(disk, at + 80)) : 0;
    const std::string which =
        "partition " + std::to_string(entry) + " ('" + name + "', " + type + ")";
    if (start * unit + length * unit > disk.size() || length == 0) {
      image.notes.push_back(which + ": blocks " + std::to_string(start) + " to " +
                            std::to_string(start + length) + " lie past the image's end of " +
                            std::to_string(units_held) + " blocks, not read");
      continue;
    }
    const Bytes volume = disk.subspan(start * unit, length * unit);
    // The MDB alone decides here; RawVolume's fallback to the copy near the end is not used for
    // partitions.
    const VolumeCheck check = CheckMdb(volume, kMdbOffset);
    if (!check.system) {
      image.notes.push_back(which + ": " + check.reason);
      continue;
    }
    image.volumes.push_back(
        {start * unit, length * unit, *check.system, static_cast<std::uint32_t>(entry), name});
  }
  if (image.volumes.empty()) {
    std::string reason = "an Apple partition map without an HFS or MFS partition";
    // The notes go down with the discarded image, so the reason repeats them.
    for (const std::string& note : image.notes) reason += "; " + note;
    return {std::nullopt, reason};
  }
  return {std::move(image), ""};
}

// A partition map, when 'ER' is at byte 0 and 'PM' at byte 512 or at the
// block size the driver descriptor gives.
std::optional<Detection> TryPartitionMap(Bytes disk, std::uint64_t disk_offset,
                                         const std::string& wrapper) {
  if (disk.size() < 2 * kSector || Word(disk, 0) != 0x4552) return std::nullopt;
  const std::string form = "Apple partition map" + wrapper;
  // Where 'PM' really stands outweighs the descriptor's block size, so 512 is tried first: a map
  // may claim 2048 and still have its entries 512 bytes apart.
  if (Word(disk, kSector) == 0x504D) return PartitionMap(disk, kSector, disk_offset, form);
  const std::uint64_t block_size = Word(disk, 2);
  // The size test has to precede the read at block_size, and it also promises PartitionMap a whole
  // first entry.
  if (block_size > kSector && block_size % kSector == 0 && disk.size() >= 2 * block_size &&
      Word(disk, block_size) == 0x504D) {
    return PartitionMap(disk, block_size, disk_offset, form);
  }
  return std::nullopt;
}

// The disk bytes of a DiskCopy 4.2 image, once its header is plausible.
std::optional<Detection> TryDiskCopy(Bytes file, std::uint64_t file_offset,
                                     const std::string& wrapper) {
  if (file.size() < kDiskCopyHeaderSize || file[0] > kDiskCopyNameMax || Word(file, 82) != 0x0100) {
    return std::nullopt;
  }
  const std::uint64_t data_size = Long(file, 64);
  const std::uint64_t tag_size = Long(file, 68);
  // For 409600 bytes of disk, 800 sectors, the tag size must be 0 or 9600.
  if (data_size == 0 || data_size % kSector != 0 ||
      (tag_size != 0 && tag_size != data_size / kSector * 12)) {
    return std::nullopt;
  }
  const std::uint64_t whole = kDiskCopyHeaderSize + data_size + tag_size;
  // Too few bytes end the search with this reason, while too many, below, give nullopt and let the
  // next form be tried.
  if (file.size() < whole) {
    return Detection{
        std::nullopt,
        "a truncated DiskCopy 4.2 image: its header gives " + std::to_string(data_size) +
            " bytes of disk" +
            (tag_size ? " and " + std::to_string(tag_size) + " of tags" : std::string()) +
            ", the file holds " + std::to_string(file.size() - kDiskCopyHeaderSize)};
  }
  if (file.size() != whole) return std::nullopt;
  const Bytes disk = file.subspan(kDiskCopyHeaderSize, data_size);
  Detection found =
      RawVolume(disk, "DiskCopy 4.2 image" + wrapper, file_offset + kDiskCopyHeaderSize);
  if (!found.image) found.reason = "a DiskCopy 4.2 image whose disk holds " + found.reason;
  return found;
}

// Filled in by MacBinaryDataFork, whose nullopt has two meanings that `found` tells apart: no
// MacBinary header, or a fork that fits in the file.
struct MacBinaryFork {
  bool found = false;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string type;
};

// The data fork of a MacBinary (II, or I without a CRC) file, or why a
// header that is one leaves it short; none when the header is not one.
std::optional<Detection> MacBinaryDataFork(Bytes file, MacBinaryFork& fork) {
  if (file.size() < kMacBinaryHeaderSize || file[0] != 0 || file[74] != 0 || file[82] != 0 ||
      file[1] == 0 || file[1] > 63) {
    return std::nullopt;
  }
  const std::uint16_t stored_crc = Word(file, 124);
  const bool version_two = file[122] >= 129 || stored_crc != 0;
  if (version_two) {
    if (stored_crc != Crc16Xmodem(file.first(124))) return std::nullopt;
  } else {
    // MacBinary I: no CRC, zero from byte 99 on.
    const Bytes rest = file.subspan(99, 27);
    if (std::any_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b != 0; }))
      return std::nullopt;
  }
  const std::uint64_t secondary = version_two ? Word(file, 120) : 0;
  // Rounds the length read at 120 up to whole 128-byte blocks: 0 stays 0, 1 becomes 128 and 200
  // becomes 256.
  fork.offset = kMacBinaryHeaderSize + (secondary + 127) / 128 * 128;
  fork.length = Long(file, 83);
  fork.type = FixedText(file, 65, 4);
  fork.found = true;
  if (fork.offset + fork.length > file.size()) {
    return Detection{std::nullopt, "a truncated MacBinary II file: its data fork of " +
                                       std::to_string(fork.length) + " bytes at byte " +
                                       std::to_string(fork.offset) + " runs past the file's " +
                                       std::to_string(file.size()) + " bytes"};
  }
  return std::nullopt;
}

// The forms a disk may take inside a MacBinary file or on its own.
Detection DetectDisk(Bytes file, std::uint64_t file_offset, const std::string& wrapper) {
  if (std::optional<Detection> found = TryDiskCopy(file, file_offset, wrapper)) return *found;
  if (std::optional<Detection> found = TryPartitionMap(file, file_offset, wrapper)) return *found;
  // RawVolume comes last because it always gives a Detection: its reason is the one reported when
  // no form fits.
  return RawVolume(file, "raw volume" + wrapper, file_offset);
}

}  // namespace

Detection DetectImage(std::span<const std::uint8_t> file) {
  MacBinaryFork fork;
  if (std::optional<Detection> truncated = MacBinaryDataFork(file, fork)) return *truncated;
  if (fork.found) {
    // The span stops where the fork does, which drops the padding after it; TryDiskCopy would
    // otherwise find more bytes than its header accounts for.
    Detection found =
        DetectDisk(file.subspan(fork.offset, fork.length), fork.offset, " in MacBinary II");
    if (!found.image) {
      found.reason =
          "a MacBinary II file of type '" + fork.type + "' whose data fork holds " + found.reason;
    }
    return found;
  }
  return DetectDisk(file, 0, "");
}

}  // namespace images
