#include "files/run.h"

#include <memory>

#include "files/extract.h"
#include "files/loaded_volume.h"
#include "files/manifest.h"
#include "files/texts.h"
#include "files/volume_listing.h"

namespace files {
namespace {

bool Damaged(const VolumeManifest& manifest) {
  for (const ManifestRow& row : manifest.rows) {
    if (row.status == "damaged" || row.status == "skipped") return true;
  }
  return false;
}

}  // namespace

common::Outcome Run(const Settings& settings, common::Console& console) {
  common::Outcome outcome;
  const auto failed = [&](const std::string& message) {
    outcome.status = common::kExitFailed;
    if (!message.empty()) console.Error(Message(message));
  };
  // Kept whole for a manifest of several images, which is written at the end.
  std::vector<std::unique_ptr<LoadedVolume>> volumes;
  std::vector<VolumeManifest> manifests;
  bool first = true;
  for (const std::string& image : settings.images) {
    for (LoadedVolume& loaded : LoadVolumes(image, settings.map)) {
      auto volume = std::make_unique<LoadedVolume>(std::move(loaded));
      if (!volume->error.empty()) {
        failed(volume->error);
        continue;
      }
      const bool damaged = !volume->unread.empty() || !volume->damage_report.empty();
      switch (settings.command) {
        case Command::kList:
          if (!first) console.Write("\n");
          console.Write(VolumeListing(*volume, settings.long_listing));
          if (damaged) failed("");
          break;
        case Command::kExtract: {
          const Extraction extraction = ExtractVolume(settings, image, *volume);
          if (!extraction.outcome.ok()) failed(extraction.outcome.message);
          console.Error(extraction.report);
          if (extraction.damaged || damaged) failed("");
          break;
        }
        case Command::kManifest: {
          VolumeManifest manifest = ManifestOf(settings, image, *volume);
          if (!manifest.fault.empty()) {
            failed(manifest.fault);
            break;
          }
          if (Damaged(manifest) || damaged) failed("");
          if (settings.format == ManifestFormat::kCsv) {
            console.Write(ManifestCsv(manifest, true, first));
          } else {
            manifests.push_back(std::move(manifest));
            volumes.push_back(std::move(volume));
          }
          break;
        }
      }
      first = false;
    }
  }
  if (settings.command == Command::kManifest && settings.format == ManifestFormat::kDfxml) {
    console.Write(ManifestDfxml(manifests, settings.command_text));
  }
  return outcome;
}

}  // namespace files
