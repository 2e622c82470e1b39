/*
 * Writes one volume into a newly made folder and builds the manifest rows that describe it;
 * ManifestOf builds such rows without writing. Both walk the plan from PlanExtraction and give
 * each planned entry one row and two hash slots, which TakeDigests reads back by row index.
 * ExtractVolume keeps a fixed order: claim a free folder name, make the folders while queueing the
 * files, write the files, date the folders, collect the digests, write the manifests. A failure
 * ends the work at that step, and what has been written by then stays on disk.
 */
#include "files/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/folder_join.h"
#include "common/transfer.h"
#include "files/examined_file.h"
#include "files/extraction_plan.h"
#include "files/file_writing.h"
#include "files/fork_forms.h"
#include "files/fork_hashes.h"
#include "files/mac_time.h"
#include "files/names.h"
#include "volumes/hfs/mac_roman.h"

namespace files {
namespace {

using Kind = volumes::FileEntry::Kind;

std::string Errno() { return std::strerror(errno); }

// The name itself is looked at, not what it links to, so a dangling link counts as taken too.
bool Taken(int dir, const std::string& name) {
  struct stat info;
  return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The digests of row `row`'s forks, made while the files are written.
void HashForks(ForkHashes& hashes, std::size_t row, const volumes::FileEntry& entry) {
  // Row 3 uses slots 6 and 7, data fork first. TakeDigests relies on the same numbering.
  hashes.Add(2 * row, entry.data);
  hashes.Add(2 * row + 1, entry.resource);
}

// Waits for the hashing to finish before any digest is read. On a fault the rows keep no digests
// and the text is returned.
std::string TakeDigests(ForkHashes& hashes, const LoadedVolume& volume, VolumeManifest& manifest) {
  if (std::string fault = hashes.Wait(); !fault.empty()) return fault;
  for (std::size_t i = 0; i < manifest.rows.size(); ++i) {
    ManifestRow& row = manifest.rows[i];
    // HashForks is not called for folder rows, so their two slots hold nothing to fetch.
    if (volume.tree.entries[row.entry].kind != Kind::kFile) continue;
    row.data_sha256 = hashes.Digest(2 * i);
    row.resource_sha256 = hashes.Digest(2 * i + 1);
  }
  return "";
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// NAME in DIR as the messages name it: "." (the current folder) is left out.
std::string Join(const std::string& dir, const std::string& name) {
  return dir == "." ? name : common::JoinFolder(dir, name);
}

// RELATIVE in the volume's folder TOP, as the messages and the manifest
// name it: with a separator between them even when TOP is empty (a
// volume without a name).
std::string Below(const std::string& top, const std::string& relative) {
  // The volume's root has an empty relative path, so its row is named by TOP alone.
  return relative.empty() ? top : top + common::FolderSeparator() + relative;
}

}  // namespace

VolumeManifest ManifestOf(const Settings& settings, const std::string& image,
                          const LoadedVolume& volume) {
  VolumeManifest manifest{image, &volume, {}, ""};
  const std::vector<PlannedEntry> plan = PlanExtraction(volume.tree, settings.forks);
  ForkHashes hashes(*volume.image.reader, 2 * plan.size());
  const std::string top = HostName(volume.tree.volume_name);
  for (const PlannedEntry& planned : plan) {
    const volumes::FileEntry& entry = volume.tree.entries[planned.entry];
    ManifestRow row;
    row.entry = planned.entry;
    const std::string relative = RelativePath(planned);
    row.extracted_to = Below(top, relative);
    if (entry.kind == Kind::kFile) {
      const ExaminedFile examined = Examine(volume, entry);
      HashForks(hashes, manifest.rows.size(), entry);
      row.data_unread = examined.data_unread;
      row.resource_unread = examined.resource_unread;
      row.status = examined.damaged ? "damaged" : "intact";
    }
    manifest.rows.push_back(std::move(row));
  }
  if (std::string fault = TakeDigests(hashes, volume, manifest); !fault.empty()) {
    // The rows are still returned with the fault set, so the caller must look at `fault` before
    // relying on the digests.
    manifest.fault = image + ": can't read: " + fault;
  }
  return manifest;
}

Extraction ExtractVolume(const Settings& settings, const std::string& image,
                         const LoadedVolume& volume, const FolderStarted& started) {
  Extraction result;
  const auto fail = [&](const std::string& text) {
    result.outcome = common::Outcome::Failed(image + ": " + text);
    return result;
  };
  // DIR itself is made when it is not there (its parent must be).
  if (::mkdir(settings.directory.c_str(), 0777) != 0 && errno != EEXIST) {
    return fail(settings.directory + ": " + Errno());
  }
  // The folder and its manifests are created relative to this descriptor, so they land in the same
  // directory even if its path is renamed meanwhile.
  Fd dir(::openat(AT_FDCWD, settings.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(settings.directory + ": " + Errno());
  // DIR/VOLUME, or the first of VOLUME-2, ... whose folder and manifests are all free.
  const std::string base =
      settings.folder_name.empty() ? HostName(volume.tree.volume_name) : settings.folder_name;
  std::string top;
  // mkdirat both tests and claims the name, so two runs can't get the same folder. If "Disk"
  // exists, or just "Disk.dfxml" does, the next try is "Disk-2"; the .dfxml name must be free even
  // when none will be written.
  for (int n = 1;; ++n) {
    top = n == 1 ? base : base + "-" + std::to_string(n);
    if (Taken(dir.get(), top + ".manifest.csv") || Taken(dir.get(), top + ".dfxml")) continue;
    if (::mkdirat(dir.get(), top.c_str(), 0777) == 0) break;
    if (errno != EEXIST) return fail(Join(settings.directory, top) + ": " + Errno());
  }
  // O_NOFOLLOW makes this fail if a link has taken the new folder's place.
  Fd root(::openat(dir.get(), top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.get() < 0) return fail(Join(settings.directory, top) + ": " + Errno());
  const std::string shown_top =
      Join(settings.shown_directory.empty() ? settings.directory : settings.shown_directory, top);
  if (started) started(shown_top);

  VolumeManifest manifest{image, &volume, {}, ""};
  std::size_t files = 0, intact = 0, damaged = 0;
  std::uint64_t bytes = 0;
  std::string damage_lines;
  std::vector<const PlannedEntry*> folders;
  std::vector<FileWrite> writes;
  const std::vector<PlannedEntry> plan = PlanExtraction(volume.tree, settings.forks);
  ForkHashes hashes(*volume.image.reader, 2 * plan.size());
  Fd parent;
  std::vector<std::string> parent_path;
  // Needed because parent_path starts out empty, which is also the path of entries at the top:
  // without the flag the first of them would use a descriptor that was never opened.
  bool parent_open = false;
  for (const PlannedEntry& planned : plan) {
    const volumes::FileEntry& entry = volume.tree.entries[planned.entry];
    ManifestRow row;
    row.entry = planned.entry;
    const std::string relative = RelativePath(planned);
    row.extracted_to = Below(top, relative);
    // Entries come folder by folder: the folder open stays open for the next.
    if (!parent_open || planned.folder != parent_path) {
      parent = OpenOrMakeFolder(root.get(), planned.folder);
      parent_path = planned.folder;
      parent_open = true;
    }
    if (parent.get() < 0)
      return fail(Join(Join(settings.directory, top), relative) + ": " + Errno());
    if (entry.kind == Kind::kFolder) {
      // An empty name is the volume's root, already made above as `top`.
      if (!planned.name.empty()) {
        // Unlike DIR, a folder that exists already is an error here. The plan lists shallower
        // folders first, so a planned folder is made before anything is put below it.
        if (::mkdirat(parent.get(), planned.name.c_str(), 0777) != 0) {
          return fail(Join(Join(settings.directory, top), relative) + ": " + Errno());
        }
      }
      if (!planned.companion.empty()) {
        MacFile info;
        std::copy(entry.finder_info.begin(), entry.finder_info.end(), info.finder_info.begin());
        // The 16 bytes of Finder info come first and the 16 extended ones follow at offset 16.
        std::copy(entry.extended_finder_info.begin(), entry.extended_finder_info.end(),
                  info.finder_info.begin() + 16);
        const std::string bytes = Assemble(AppleDouble(info), "", "");
        // Named by its path, as every other file is: DIR/VOLUME/.../._NAME.
        if (std::string e = WriteNew(parent.get(), planned.companion, bytes, entry.modified);
            !e.empty()) {
          const std::string folder = Join(Join(settings.directory, top), relative);
          // `folder` ends in the folder's own name: "out/Disk/Docs" loses its last 4 characters,
          // and the message goes on after "out/Disk/".
          return fail(folder.substr(0, folder.size() - planned.name.size()) + e);
        }
      }
      // These pointers go into `plan`, which is const and lives until the function returns.
      folders.push_back(&planned);
      manifest.rows.push_back(std::move(row));
      continue;
    }
    const ExaminedFile examined = Examine(volume, entry);
    if (examined.damaged) {
      result.damaged = true;
      damage_lines += (settings.skip_damaged ? "skipped: " : "damaged: ") + row.extracted_to +
                      ": " + DamageText(examined) + "\n";
    }
    // A skipped file still gets its row, unread ranges and digests, but no write, and it is left
    // out of the counts.
    if (examined.damaged && settings.skip_damaged) {
      row.status = "skipped";
    } else {
      row.status = examined.damaged ? "damaged" : "intact";
      (examined.damaged ? damaged : intact) += 1;
      ++files;
      // Both forks are counted in full, whatever fork form is written.
      bytes += entry.data.length + entry.resource.length;
      writes.push_back(
          PlanWrite(planned, entry, Join(Join(settings.directory, top), relative), settings.forks));
    }
    // This has to come before the push_back below, while the size of `rows` is still this row's
    // index.
    HashForks(hashes, manifest.rows.size(), entry);
    row.data_unread = examined.data_unread;
    row.resource_unread = examined.resource_unread;
    manifest.rows.push_back(std::move(row));
  }
  // The files, once every folder is there.
  if (std::string e = WriteFiles(volume, root.get(), writes); !e.empty()) {
    return fail(e);
  }
  // Folders last, deepest first: writing into a folder moves its date.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    const volumes::FileEntry& entry = volume.tree.entries[(*folder)->entry];
    // A date of 0 is treated as none, and the folder keeps the time it got from the writing.
    if (entry.modified == 0) continue;
    // The first element is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, TimeOf(entry.modified)};
    // The root has no name to look up under a parent, so it is dated through its own descriptor.
    if ((*folder)->name.empty()) {
      ::futimens(root.get(), times);
    } else {
      const Fd parent = OpenFolder(root.get(), (*folder)->folder);
      ::utimensat(parent.get(), (*folder)->name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  // The manifests print the digests, so the wait has to come first. A read fault fails the
  // extraction although the files are already written.
  if (std::string fault = TakeDigests(hashes, volume, manifest); !fault.empty()) {
    return fail("can't read: " + fault);
  }
  // The manifests beside the folder.
  if (std::string e =
          WriteNewText(dir.get(), top + ".manifest.csv",
                       [&](const TextSink& put) { WriteManifestCsv(manifest, false, true, put); });
      !e.empty()) {
    return fail(Join(settings.directory, e));
  }
  if (settings.dfxml_too) {
    if (std::string e = WriteNewText(dir.get(), top + ".dfxml",
                                     [&](const TextSink& put) {
                                       // The DFXML is put out in order as head, volume and tail,
                                       // which together make one document.
                                       put(DfxmlHead({image}, settings.command_text));
                                       WriteDfxmlVolume(manifest, put);
                                       put(DfxmlTail());
                                     });
        !e.empty()) {
      return fail(Join(settings.directory, e));
    }
  }
  // The file count is the sum of intact and damaged; skipped files show up just in the lines that
  // follow.
  result.report = "Extracted " + Plural(files, "file", "files") + " (" + std::to_string(bytes) +
                  " bytes) of '" + hfs::DisplayName(volume.tree.volume_name) + "' into " +
                  shown_top + ": " + std::to_string(intact) + " intact, " +
                  std::to_string(damaged) + " damaged\n" + damage_lines;
  for (const std::string& problem : volume.tree.problems) result.report += problem + "\n";
  // Problems in the volume's tree mark the result as damaged even when every fork was read whole.
  if (!volume.tree.problems.empty()) result.damaged = true;
  return result;
}

}  // namespace files
