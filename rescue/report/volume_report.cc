/*
 * Tells what unread sectors cost the HFS volume on a disk. The set of unread sectors comes from a
 * rescue map, block by block, or from the markers found in an image without one; ParseVolume reads
 * the volume with that set, and Report puts the damage into lines. VolumeReport does this for
 * bytes already in memory, while ListImage first loads the map and the image and brings the image
 * to the size of a disk.
 */
#include "rescue/report/volume_report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "rescue/files/image_bytes.h"
#include "rescue/map/map_file.h"
#include "rescue/read/marker.h"
#include "rescue/texts.h"
#include "volumes/hfs/damage_report.h"
#include "volumes/hfs/listing.h"

namespace rescue {
namespace {

using common::Outcome;

// Byte 1024 is the start of sector 2, the one VolumeReport looks for among the unread.
constexpr std::size_t kMdbOffset = 1024;
constexpr std::uint16_t kHfsSignature = 0x4244;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::size_t FileCount(const hfs::Volume& volume) {
  std::size_t files = 0;
  for (const hfs::CatalogEntry& entry : volume.entries) {
    files += entry.kind == hfs::CatalogEntry::Kind::kFile;
  }
  return files;
}

std::string Heading(const hfs::Volume& volume) {
  const std::size_t files = FileCount(volume);
  return "HFS volume " + volume.name + ": " + std::to_string(files) +
         (files == 1 ? " file" : " files");
}

std::string Report(const hfs::Volume& volume, const hfs::SectorSet& unread, bool every_sector) {
  hfs::ReportStyle style;
  style.every_sector = every_sector;
  style.sector_name = [](std::uint32_t sector) { return SectorCalled(static_cast<int>(sector)); };
  const std::vector<std::string> lines = hfs::DamageReport(volume, unread, style);
  const std::size_t files = FileCount(volume);
  const std::string all_intact =
      "intact files: " + std::to_string(files) + " of " + std::to_string(files);
  // Compared as text: this has to match the wording of hfs::DamageReport, or an undamaged volume
  // gets the long form.
  if (lines.size() == 1 && lines[0] == all_intact) return Heading(volume) + ", all intact\n";
  return Heading(volume) + "\n" + Lines(lines);
}

}  // namespace

void AddMarkedSectors(hfs::Bytes piece, std::uint32_t first_sector, hfs::SectorSet& marked) {
  // Every marker starts with this; a sector that doesn't is passed over
  // without making the marker of its own place.
  static constexpr std::string_view kStart = "TRAKKEL-RESCUE UNREAD ";
  // A rest shorter than a sector at the end of the piece is left out.
  for (std::size_t at = 0; at + drives::kSectorSize <= piece.size(); at += drives::kSectorSize) {
    if (std::memcmp(piece.data() + at, kStart.data(), kStart.size()) != 0) continue;
    const auto sector = static_cast<std::uint32_t>(first_sector + at / drives::kSectorSize);
    const std::array<std::uint8_t, drives::kSectorSize> marker =
        UnreadMarker(static_cast<int>(sector));
    // The marker is made for this very sector, so one copied here from another place doesn't
    // match.
    if (std::memcmp(piece.data() + at, marker.data(), drives::kSectorSize) == 0) {
      marked.insert(sector);
    }
  }
}

hfs::SectorSet MarkedSectorsOf(hfs::Bytes image) {
  hfs::SectorSet marked;
  AddMarkedSectors(image, 0, marked);
  return marked;
}

void AddUnreadSectors(const images::MapBlock& block, hfs::SectorSet& unread, std::int64_t end) {
  if (block.status == images::kFinished || block.pos >= end) return;
  // Rounds outwards, so a sector touched by one unread byte counts: a block from byte 1,024 cut at
  // `end` 5,121 has its last byte at 5,120, in sector 10, and gives the run from 2 up to but not
  // including 11.
  const auto first = static_cast<std::uint64_t>(block.pos / drives::kSectorSize);
  const auto last =
      static_cast<std::uint64_t>((std::min(block.pos + block.size, end) - 1) / drives::kSectorSize);
  unread.InsertRun(first, last + 1);
}

hfs::SectorSet UnreadSectorsOf(const images::RescueMap& map, std::int64_t end) {
  hfs::SectorSet unread;
  for (const images::MapBlock& block : map.Blocks()) AddUnreadSectors(block, unread, end);
  return unread;
}

std::string VolumeReport(hfs::Bytes disk, const hfs::SectorSet& unread, bool every_sector) {
  const hfs::ParsedVolume parsed = hfs::ParseVolume(disk, unread);
  if (parsed.volume) return Report(*parsed.volume, unread, every_sector);
  // The report stays empty just when the signature was really read and is another one; otherwise
  // the parser's reason is told. The length is checked before Be16 reads the two bytes.
  const bool no_signature = !unread.contains(2) && disk.size() >= kMdbOffset + 2 &&
                            hfs::Be16(disk, kMdbOffset) != kHfsSignature;
  return no_signature ? "" : parsed.error + "\n";
}

Outcome ListImage(const Settings& settings, common::Console& console) {
  // The map is only looked at: its unread sectors are all it gives.
  hfs::SectorSet unread;
  const ScannedMap loaded = ScanMap(
      settings.map, false, [&](const images::MapBlock& block) { AddUnreadSectors(block, unread); });
  if (loaded.state == LoadedMap::State::kRefused) return Outcome::Failed(Message(loaded.message));
  // A missing map is an error when -m named it; otherwise the image is listed without one.
  if (loaded.state == LoadedMap::State::kMissing && settings.map_given) {
    return Outcome::Failed(Message(CantOpen(settings.map, std::strerror(ENOENT))));
  }
  common::Result<std::vector<std::uint8_t>> read = ReadImage(settings.image);
  if (!read) return Outcome::Failed(Message(read.error().message));
  std::vector<std::uint8_t>& image = *read;
  const bool mapped = loaded.state == LoadedMap::State::kLoaded;
  if (mapped) {
    const std::int64_t read_end = loaded.read_end;
    // Checked before the resize below, which would hide a short image behind zeros.
    if (static_cast<std::int64_t>(image.size()) < read_end) {
      return Outcome::Failed(Message(ImageShorterThanMap(
          settings.image, static_cast<std::int64_t>(image.size()), settings.map, read_end)));
    }
    image.resize(drives::kDiskBytes);  // what ddrescue never reached is unread anyway
  }
  // Without a map: the sectors holding their marker, and every sector an
  // image shorter than a disk (ddrescue stops where reading stopped) does
  // not hold whole.
  // (One too short for its master directory block holds no volume, and is
  // told so.)
  const std::size_t size = image.size();
  std::size_t marked = 0;
  if (!mapped && size >= kMdbOffset + drives::kSectorSize) {
    unread = MarkedSectorsOf(image);
    // Counted before the run past the image's end is added, so that the difference later gives the
    // sectors the image lacks.
    marked = unread.size();
    // The division rounds down, so a sector held in part counts as unread: 1,000 sectors and 100
    // bytes give the run from 1,000 to the disk's end.
    unread.InsertRun(size / drives::kSectorSize, static_cast<std::uint64_t>(drives::kSectors));
    image.resize(drives::kDiskBytes);
  }
  const hfs::ParsedVolume parsed = hfs::ParseVolume(image, unread);
  if (!parsed.volume) return Outcome::Failed(Message(settings.image + ": " + parsed.error));
  if (!mapped) console.Write(Lines(hfs::Listing(*parsed.volume)));
  if (!mapped && marked > 0) console.Write(MarkedWithoutMap(settings.image, marked));
  if (!mapped && size < static_cast<std::size_t>(drives::kDiskBytes) && unread.size() > marked) {
    console.Write(ShortWithoutMap(settings.image, size, unread.size() - marked));
  }
  console.Write(Report(*parsed.volume, unread, settings.verbose));
  // The report has named the loss, so the failure carries no message of its own.
  return unread.empty() ? Outcome::Done() : Outcome::Failed("");
}

}  // namespace rescue
