#include "rescue/files/files_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/folder_join.h"
#include "common/host_path.h"
#include "rescue/files/image_paths.h"
#include "rescue/files/run_outputs.h"
#include "rescue/files/whole_file.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

using common::JoinFolder;

std::string DirectoryFor(const Settings& settings, const std::string& image) {
  return settings.extract_directory.empty() ? FolderOf(image) : settings.extract_directory;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The folder and the manifest may be replaced only when the folder is the
// one the map records, as it was: the same inode, not touched since (the
// name may be spelt otherwise, "./box/Games" for "box/Games"); "" or the
// refusal.
std::string InTheWay(const std::string& folder, const std::string& manifest, const std::string& map,
                     const std::optional<FolderRecord>& recorded) {
  const std::optional<FolderRecord> now = FolderRecordOf(folder);
  const bool ours = recorded && now && now->inode == recorded->inode &&
                    now->seconds == recorded->seconds && now->nanoseconds == recorded->nanoseconds;
  if (ours) return "";
  if (Exists(folder)) return FolderNotRecorded(folder, map);
  if (Exists(manifest)) return ManifestNotRecorded(manifest, folder, map);
  return "";
}

// The new folder and manifest from `work` into place; the old folder
// (when there) goes into `work`, which is then removed. "" or the failure,
// the old folder put back when the new one could not take its place.
std::string PutInPlace(const std::string& work, const std::string& stem, const std::string& folder,
                       const std::string& manifest) {
  const std::string before = JoinFolder(work, ".before");
  const bool replacing = Exists(folder);
  if (replacing && ::rename(folder.c_str(), before.c_str()) != 0) {
    return CantExtract(folder, std::strerror(errno));
  }
  if (::rename(JoinFolder(work, stem).c_str(), folder.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    if (replacing) ::rename(before.c_str(), folder.c_str());
    return CantExtract(folder, reason);
  }
  if (::rename(JoinFolder(work, stem + ".manifest.csv").c_str(), manifest.c_str()) != 0) {
    return CantExtract(manifest, std::strerror(errno));
  }
  return "";
}

// The hidden folder of an extraction is .STEM.extracting- and six letters
// or digits, a name no copy of the user's has.
constexpr std::string_view kExtractingMark = ".extracting-";

// Removes what a run killed while extracting left in DIR: folders named
// .STEM.extracting-XXXXXX (six letters and digits) that hold nothing but
// the new folder and its manifest. One that holds the folder it was replacing
// (.before) is left alone: that may be the only copy of it.
void RemoveStaleWork(const std::string& directory, const std::string& stem) {
  const std::string prefix = "." + stem + std::string(kExtractingMark);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           common::HostPath(directory.empty() ? "." : directory), error)) {
    const std::string name = entry.path().filename().string();
    if (!MadeFromTemplate(name, prefix) || !entry.is_directory(error) || entry.is_symlink(error)) {
      continue;
    }
    bool ours = true;
    for (const auto& inside : std::filesystem::directory_iterator(entry.path(), error)) {
      const std::string held = inside.path().filename().string();
      ours = ours && (held == stem || held == stem + ".manifest.csv");
    }
    if (ours && !error) std::filesystem::remove_all(entry.path(), error);
  }
}

// A failure names the file it met in the hidden folder, which is removed
// then: it is told as the file in DIR/STEM it would have been.
std::string AsInPlace(std::string failure, const std::string& work, const std::string& directory) {
  const std::string hidden = JoinFolder(work, "");
  if (const std::size_t at = failure.find(hidden); at != std::string::npos) {
    failure.replace(at, hidden.size(), JoinFolder(directory, ""));
  }
  return failure;
}

}  // namespace

std::vector<std::string> FilesFolderPaths(const Settings& settings, const std::string& image) {
  const std::string folder = JoinFolder(DirectoryFor(settings, image), NameOfImage(image));
  return {folder, folder + ".manifest.csv"};
}

FilesFolder ExtractFilesFolder(const Settings& settings, const std::string& image,
                               const std::string& map, const std::optional<FolderRecord>& recorded,
                               const FilesExtractor& extract) {
  FilesFolder result;
  const std::string directory = DirectoryFor(settings, image);
  const std::string stem = NameOfImage(image);
  const std::string folder = JoinFolder(directory, stem);
  const std::string manifest = folder + ".manifest.csv";
  if (std::string refusal =
          CheckOutputs(settings, {{OutputRole::kFiles, folder}, {OutputRole::kFiles, manifest}});
      !refusal.empty()) {
    result.failure = refusal;
    return result;
  }
  if (std::string refusal = InTheWay(folder, manifest, map, recorded); !refusal.empty()) {
    result.failure = refusal;
    return result;
  }
  // DIR itself is made when it is not there (its parent must be).
  if (!directory.empty() && ::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    result.failure = CantExtract(folder, std::strerror(errno));
    return result;
  }
  RemoveStaleWork(directory, stem);
  std::string pattern = JoinFolder(directory, "." + stem + std::string(kExtractingMark) + "XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    result.failure = CantExtract(folder, std::strerror(errno));
    return result;
  }
  const std::string work = name.data();
  const FilesExtracted extracted =
      extract({image, map, work, stem, directory.empty() ? "." : directory});
  if (extracted.no_volume) {
    result.lines = NoFilesExtracted(extracted.failure);
  } else {
    result.lines = extracted.lines;
    result.failure = AsInPlace(extracted.failure, work, directory);
    // Checked once more: a folder may have come since.
    if (result.failure.empty()) result.failure = InTheWay(folder, manifest, map, recorded);
    if (result.failure.empty()) result.failure = PutInPlace(work, stem, folder, manifest);
    if (result.failure.empty()) {
      result.folder = folder;
      result.record = FolderRecordOf(folder);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(common::HostPath(work), ignored);
  return result;
}

}  // namespace rescue
