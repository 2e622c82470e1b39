// Any image file: trakkel-files' unwrapping (MacBinary II, DiskCopy 4.2,
// raw), the HFS walk, the tree, the extraction plan of every form and the
// manifests give a volume or a refusal, never a crash, a hang or a read
// out of bounds; and no planned name can leave the volume's folder.
#include <cstdint>
#include <cstdlib>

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
  files::Settings settings;
  const files::VolumeManifest manifest = files::ManifestOf(settings, "image", loaded);
  files::ManifestCsv(manifest, true, true);
  files::ManifestDfxml({manifest}, "");
  return 0;
}
