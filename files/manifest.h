#pragma once
#include <functional>
#include <string>
#include <vector>

#include "files/examined_file.h"
#include "files/loaded_volume.h"

// The manifest of a volume: one row per folder and file, with the path on
// the volume (':'-separated), the path extracted to (from DIR), kind,
// type, creator, Finder flags, dates (ISO 8601, the volume's local time as
// stored, no offset), fork lengths, SHA-256 of each fork, status (intact,
// damaged, skipped) and the unread byte ranges of each fork. Written as CSV
// (RFC 4180, a header row) or as DFXML (one fileobject per fork, with its
// byte runs in the image).
namespace files {

struct ManifestRow {
  std::size_t entry = 0;     // into the tree's entries
  std::string extracted_to;  // from DIR
  std::string status;        // files: intact, damaged, skipped; folders: empty
  std::string data_sha256;
  std::string resource_sha256;
  std::vector<ByteRange> data_unread;
  std::vector<ByteRange> resource_unread;
};

struct VolumeManifest {
  std::string image;  // the image's path as given
  const LoadedVolume* volume = nullptr;
  std::vector<ManifestRow> rows;
  std::string fault;  // the whole message when the image could not be read
};

// Takes a manifest's text a piece at a time (a row, a fileobject), so
// that a manifest of any size is written as it is made.
using TextSink = std::function<void(const std::string&)>;

// The CSV: with `with_image`, two leading columns name the image and the
// volume (for a manifest of several images). The header row only when
// `header`. Row by row to `put`, or whole.
void WriteManifestCsv(const VolumeManifest& manifest, bool with_image, bool header,
                      const TextSink& put);
std::string ManifestCsv(const VolumeManifest& manifest, bool with_image, bool header);

// A DFXML document: its head (the images examined, the command line),
// then each volume a <volume> element, fileobject by fileobject to `put`,
// then its tail; or the whole document of the volumes.
std::string DfxmlHead(const std::vector<std::string>& images, const std::string& command_line);
void WriteDfxmlVolume(const VolumeManifest& manifest, const TextSink& put);
std::string DfxmlTail();
std::string ManifestDfxml(const std::vector<VolumeManifest>& manifests,
                          const std::string& command_line);

}  // namespace files
