/*
 * Builds a disk's identity from its bytes and its rescue map. The map's unread sectors become one
 * set that goes to both the volume parser and the damage report, so the two judge by the same
 * sectors.
 */
#include "rescue/files/disk_identity.h"

#include "volumes/hfs/damage_report.h"
#include "volumes/hfs/mac_roman.h"
#include "volumes/hfs/volume.h"

namespace rescue {

DiskIdentity IdentifyDisk(const std::vector<std::uint8_t>& disk, const images::RescueMap& map) {
  hfs::SectorSet unread;
  for (int lba = 0; lba < drives::kSectors; ++lba) {
    if (map.Sector(lba) != images::SectorState::kRead)
      unread.insert(static_cast<std::uint32_t>(lba));
  }
  const hfs::ParsedVolume parsed = hfs::ParseVolume(disk, unread);
  DiskIdentity identity;
  // Without a volume the defaults stand: hfs false, names empty, counts 0.
  if (!parsed.volume) return identity;
  const hfs::Volume& volume = *parsed.volume;
  identity.hfs = true;
  identity.mac_name = volume.mdb.name;
  identity.volume_name = hfs::MacRomanToUtf8(volume.mdb.name);
  identity.shown_name = hfs::DisplayName(volume.mdb.name);
  identity.created = volume.mdb.created;
  identity.modified = volume.mdb.modified;
  for (const hfs::CatalogEntry& entry : volume.entries) {
    if (entry.kind == hfs::CatalogEntry::Kind::kFile) ++identity.files;
  }
  identity.damage = hfs::DamageReport(volume, unread);
  for (const std::string& line : identity.damage) {
    // The count rests on the report's wording: a line counts only when it begins with exactly this
    // prefix, so the two must change together.
    if (line.starts_with("damaged: ")) ++identity.damaged_files;
  }
  return identity;
}

}  // namespace rescue
