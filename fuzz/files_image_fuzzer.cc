// Any image file: trakkel-files' unwrapping (MacBinary II, DiskCopy 4.2,
// raw), the HFS walk, the tree, the extraction plan of every form and the
// manifests give a volume or a refusal, never a crash, a hang or a read
// out of bounds; and no planned name can leave the volume's folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/examined_file.h"
#include "files/extract.h"
#include "files/extraction_plan.h"
#include "files/image_open.h"
#include "files/loaded_volume.h"
#include "files/manifest.h"
#include "volumes/hfs/file_tree.h"
#include "volumes/hfs/volume.h"

namespace {

void CheckName(const std::string& name) {
  if (name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || name.size() > 255) {
    std::abort();
  }
}

// A fork may declare up to 4 GiB whatever its extents hold (and its
// extents may lie past the image's end): those bytes are zeros, hashed for
// the manifest like any others, seconds a gigabyte under the sanitizers
// for no code the input steers. Their ranges are checked at the declared
// lengths; the manifest hashes the forks up to the input's size and this
// much more, all forks together (a piece and a half: zeros across a
// piece's end).
constexpr std::uint64_t kMoreHashed = std::uint64_t{3} << 19;

std::uint64_t Placed(const volumes::ForkPlace& place) {
  std::uint64_t placed = 0;
  for (const volumes::ByteExtent& extent : place.extents) placed += extent.length;
  return placed;
}

// A fork longer than its extents is damaged from where they end to its
// declared length, in as many ranges as it has extents and no more: what
// is held follows the extents, never the length.
void CheckUnread(const volumes::ForkPlace& place, const std::vector<files::ByteRange>& unread) {
  const std::uint64_t placed = Placed(place);
  if (unread.size() > place.extents.size() + 1) std::abort();
  if (place.length > placed && (unread.empty() || unread.back().end != place.length)) std::abort();
}

// Cuts `place` to what is left of `hashed`, and takes it from there.
void CutToHashed(volumes::ForkPlace& place, std::uint64_t& hashed) {
  place.length = std::min(place.length, hashed);
  hashed -= place.length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const files::OpenedImages opened = files::UnwrapImage({data, size});
  if (opened.volumes.empty()) return 0;
  files::LoadedVolume loaded;
  loaded.image = opened.volumes.front();
  if (loaded.image.file_system != images::VolumeSystem::kHfs) return 0;
  const hfs::ParsedVolume parsed = hfs::ParseVolume(loaded.image.volume, {});
  if (!parsed.volume) return 0;
  loaded.tree = hfs::ToFileTree(*parsed.volume);
  for (const files::ForkForm form : {files::ForkForm::kAppleDouble, files::ForkForm::kData}) {
    for (const files::PlannedEntry& planned : files::PlanExtraction(loaded.tree, form)) {
      for (const std::string& folder : planned.folder) CheckName(folder);
      if (!planned.name.empty()) CheckName(planned.name);
      if (!planned.companion.empty()) CheckName(planned.companion);
    }
  }
  std::uint64_t hashed = size + kMoreHashed;
  for (volumes::FileEntry& entry : loaded.tree.entries) {
    if (entry.kind != volumes::FileEntry::Kind::kFile) continue;
    const files::ExaminedFile examined = files::Examine(loaded, entry);
    CheckUnread(entry.data, examined.data_unread);
    CheckUnread(entry.resource, examined.resource_unread);
    CutToHashed(entry.data, hashed);
    CutToHashed(entry.resource, hashed);
  }
  files::Settings settings;
  const files::VolumeManifest manifest = files::ManifestOf(settings, "image", loaded);
  files::ManifestCsv(manifest, true, true);
  files::ManifestDfxml({manifest}, "");
  return 0;
}
