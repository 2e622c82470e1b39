/*
 * Extracts the files of a rescued image by filling in the settings a command line would otherwise
 * give. Failure to get a volume returns early with the message and a true flag; once extraction
 * has run, the flag is false whatever its outcome.
 */
#include "files/rescue_extraction.h"

#include <vector>

#include "files/extract.h"
#include "files/loaded_volume.h"
#include "files/settings.h"

namespace files {

rescue::FilesExtracted ExtractForRescue(const rescue::FilesRequest& request) {
  std::vector<LoadedVolume> volumes = LoadVolumes(request.image, request.map);
  if (volumes.empty()) return {request.image + ": not a Mac volume", true, ""};
  // Only the image's first volume is extracted.
  const LoadedVolume& volume = volumes.front();
  if (!volume.error.empty()) return {volume.error, true, ""};
  Settings settings;
  settings.command = Command::kExtract;
  settings.images = {request.image};
  settings.map = request.map;
  settings.directory = request.directory;
  settings.folder_name = request.folder;
  settings.shown_directory = request.shown_directory;
  const Extraction extraction = ExtractVolume(settings, request.image, volume);
  return {extraction.outcome.message, false, extraction.report};
}

}  // namespace files
