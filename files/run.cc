/*
 * Runs the chosen command over the images in order, volume by volume, and folds the results into
 * one exit status. A volume that failed to load is reported and passed over; the others go on to
 * the listing, the extraction or the manifest. Listings go straight to the console, while manifest
 * text collects in a buffer shared by the volumes, flushed when it grows large and once more at
 * the end.
 */
#include "files/run.h"

#include <memory>

#include "common/interruption.h"
#include "files/extract.h"
#include "files/loaded_volume.h"
#include "files/manifest.h"
#include "files/texts.h"
#include "files/volume_listing.h"

namespace files {
namespace {

constexpr std::size_t kWriteAt = std::size_t{1} << 20;

// A skipped row counts like a damaged one, and the first match settles it; a manifest without rows
// is undamaged.
bool Damaged(const VolumeManifest& manifest) {
  for (const ManifestRow& row : manifest.rows) {
    if (row.status == "damaged" || row.status == "skipped") return true;
  }
  return false;
}

}  // namespace

common::Outcome Run(const Settings& settings, common::Console& console) {
  common::Outcome outcome;
  // An empty message sets the status and prints nothing. Nothing sets the status back, so one bad
  // volume marks the whole run while later ones are still handled.
  const auto failed = [&](const std::string& message) {
    outcome.status = common::kExitFailed;
    if (!message.empty()) console.Error(Message(message));
  };
  // A manifest's text goes out a megabyte at a time, volume after volume.
  std::string pending;
  const TextSink put = [&](const std::string& piece) {
    pending += piece;
    if (pending.size() < kWriteAt) return;
    console.Write(pending);
    pending.clear();
  };
  const bool dfxml =
      settings.command == Command::kManifest && settings.format == ManifestFormat::kDfxml;
  if (dfxml) put(DfxmlHead(settings.images, settings.command_text));
  bool first = true;
  for (const std::string& image : settings.images) {
    for (LoadedVolume& loaded : LoadVolumes(image, settings.map)) {
      auto volume = std::make_unique<LoadedVolume>(std::move(loaded));
      if (!volume->error.empty()) {
        failed(volume->error);
        // `first` stays as it was, so a failed volume puts no blank line before the first listing.
        continue;
      }
      // A partition that could not be read is a volume missing from what follows.
      for (const std::string& note : volume->image_notes) failed(image + ": " + note);
      const bool damaged = !volume->unread.empty() || !volume->damage_report.empty();
      switch (settings.command) {
        case Command::kList:
          if (!first) console.Write("\n");
          console.Write(VolumeListing(*volume, settings.long_listing));
          if (damaged) failed("");
          break;
        case Command::kExtract: {
          // A signal meanwhile leaves the folder without its manifest: it says so.
          const Extraction extraction = ExtractVolume(
              settings, image, *volume,
              [](const std::string& folder) { common::SetInterruptText(Interrupted(folder)); });
          // ExtractVolume has returned, so a signal from here on must no longer name its folder as
          // incomplete.
          common::SetInterruptText(Interrupted());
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
          if (dfxml) {
            WriteDfxmlVolume(manifest, put);
          } else {
            WriteManifestCsv(manifest, true, first, put);
          }
          break;
        }
      }
      first = false;
    }
  }
  if (dfxml) put(DfxmlTail());
  // The rest that stayed under the threshold; without this a small manifest would print nothing.
  if (!pending.empty()) console.Write(pending);
  return outcome;
}

}  // namespace files
