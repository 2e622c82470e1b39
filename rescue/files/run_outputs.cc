/*
 * Lists the files a rescue will write and refuses any that would fall on the drive, a standard
 * stream or one another. Each output is compared in two ways: by resolved name, which works before
 * a file exists, and by file identity, which catches different names for one file. CheckOutputs
 * goes through the list in order and remembers the outputs already passed, so a clash is reported
 * on the later of the two. The order RescueOutputs builds, image then map then the rest, therefore
 * decides the wording of a refusal.
 */
#include "rescue/files/run_outputs.h"

#include <filesystem>
#include <system_error>

#include "common/host_path.h"
#include "rescue/files/files_folder.h"
#include "rescue/files/image_paths.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// Two spellings of one name ("d.img", "./d.img", "dir/../d.img"), whether
// or not a file stands there yet.
bool SameName(const std::string& a, const std::string& b) {
  // Equal spellings match here even when the paths can't be resolved below.
  if (a == b) return true;
  const auto full = [](const std::string& name) -> std::optional<std::filesystem::path> {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(common::HostPath(name), error);
    if (error) return std::nullopt;
    // weakly_canonical resolves links in the part of the path that exists and tidies the rest by
    // its text, so a file not made yet can still be compared.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    return resolved;
  };
  const std::optional<std::filesystem::path> first = full(a);
  const std::optional<std::filesystem::path> second = full(b);
  return first && second && *first == *second;
}

// The refusal of `output` being the drive's medium, the file `clash` of
// another role, or a standard stream.
std::string IsTheDisk(const RunOutput& output, const Settings& settings) {
  switch (output.role) {
    case OutputRole::kImage:
      return ImageIsTheDisk(output.path, DriveName(settings));
    case OutputRole::kMap:
      return MapIsTheDisk(output.path, DriveName(settings));
    case OutputRole::kForm:
    case OutputRole::kReport:
    case OutputRole::kSummary:
    case OutputRole::kFiles:
      break;
  }
  return OutputIsTheDisk(output.path, DriveName(settings));
}

// `output` is the one being checked and `other` one that passed earlier. As the image comes before
// the map in RescueOutputs, the pair is tested in that order only.
std::string IsAnother(const RunOutput& output, const RunOutput& other) {
  if (output.role == OutputRole::kMap && other.role == OutputRole::kImage) {
    return MapIsTheImage(output.path, other.path);
  }
  if (output.role == OutputRole::kFiles) {
    const std::string what = other.role == OutputRole::kImage ? "the image"
                             : other.role == OutputRole::kMap ? "the map"
                                                              : other.path;
    return FilesWouldBeAnother(output.path, what);
  }
  return OutputIsAnother(output.path,
                         other.role == OutputRole::kMap ? "the map " + other.path : other.path);
}

// The output kept under `path` (the names are told apart by then).
const RunOutput& OutputNamed(const std::vector<RunOutput>& outputs, const std::string& path) {
  for (const RunOutput& output : outputs) {
    if (output.path == path) return output;
  }
  return outputs.front();
}

}  // namespace

std::vector<RunOutput> RescueOutputs(const Settings& settings) {
  std::vector<RunOutput> outputs = {{OutputRole::kImage, settings.image},
                                    {OutputRole::kMap, settings.map}};
  // ConvertedPath gives "" for a raw image, which has no second file to guard.
  if (const std::string form = ConvertedPath(settings.image, settings.form); !form.empty()) {
    outputs.push_back({OutputRole::kForm, form});
  }
  // The files folder is named after IMAGE: an IMAGE without extension
  // would have it at its own name.
  if (settings.extract && !settings.name_after_volume) {
    for (const std::string& path : FilesFolderPaths(settings, settings.image)) {
      outputs.push_back({OutputRole::kFiles, path});
    }
  }
  return outputs;
}

std::string CheckOutputs(const Settings& settings, const std::vector<RunOutput>& outputs,
                         const std::optional<common::FileIdentity>& image) {
  common::KeptFiles kept;
  // The drive and the streams are recorded before the loop, so the first output is already held
  // against them.
  kept.AddPath(common::Kept::kDrive, DriveName(settings), settings.drive_path);
  kept.AddStandardStreams();
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    const RunOutput& output = outputs[index];
    // The drive's path may hold nothing yet (no disk): then its name tells.
    if (SameName(output.path, settings.drive_path)) return IsTheDisk(output, settings);
    // Looking only at earlier outputs covers each pair once: the third is compared with the first
    // and second.
    for (std::size_t before = 0; before < index; ++before) {
      if (SameName(output.path, outputs[before].path)) return IsAnother(output, outputs[before]);
    }
    const std::optional<common::FileIdentity> file =
        output.role == OutputRole::kImage && image ? image : common::IdentityOfPath(output.path);
    // With no file there yet there is no identity to compare, and the name checks above are what
    // protects it.
    if (!file) continue;
    if (const common::KeptFile* clash = kept.Find(*file)) {
      switch (clash->kind) {
        case common::Kept::kDrive:
          return IsTheDisk(output, settings);
        case common::Kept::kStandardInput:
        case common::Kept::kStandardOutput:
          return OutputIsAStream(output.path, clash->name);
        case common::Kept::kInput:
        case common::Kept::kOutput:
          return IsAnother(output, OutputNamed(outputs, clash->name));
      }
    }
    // Added only after its own lookup, or it would clash with itself. It is kept under its path,
    // by which OutputNamed finds it again.
    kept.Add(common::Kept::kOutput, output.path, *file);
  }
  return "";
}

}  // namespace rescue
