/*
 * Renders manifest rows as CSV or as DFXML. Both writers go through the rows in order, look up the
 * tree entry each row's index names, and hand finished text to a sink one piece at a time; the
 * functions that return a whole string run the same writers with a sink that appends. A DFXML
 * document is well formed only as head, volumes, tail, because the head leaves its outermost
 * element open for the tail to close. The writers dereference the manifest's volume, so it must be
 * set.
 */
#include "files/manifest.h"

#include <algorithm>

#include "common/csv.h"
#include "files/extraction_plan.h"
#include "files/mac_time.h"
#include "files/names.h"
#include "files/volume_listing.h"
#include "volumes/hfs/mac_roman.h"

namespace files {
namespace {

using Kind = volumes::FileEntry::Kind;

// An incomplete path is marked in front: names "Docs" and "Note" give "Docs:Note" when complete,
// "<unknown folder>:Docs:Note" when not.
std::string VolumePath(const volumes::FileEntry& entry) {
  std::string path;
  for (const std::string& name : entry.path) {
    if (!path.empty()) path += ":";
    path += hfs::DisplayName(name);
  }
  return entry.path_complete ? path : "<unknown folder>:" + path;
}

// Takes the highest four bits first, so leading zeros stay: 0x0100 gives "0100".
std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// The flags are bytes 8 and 9 of the Finder info, high byte first: 0x21 and 0x00 give 0x2100. The
// type and creator codes are read from bytes 0 and 4.
std::uint16_t FinderFlags(const volumes::FileEntry& entry) {
  return static_cast<std::uint16_t>(entry.finder_info[8] << 8 | entry.finder_info[9]);
}

std::string Row(const std::vector<std::string>& cells) { return common::CsvRow(cells); }

// Going byte by byte is sound for UTF-8, since the bytes of a multibyte character are all 0x80 or
// above and never match one of these four.
std::string Xml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HexBytes(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0x8E is negative and would index before the table
    // without this cast.
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

// Extents must be in fork order, because a run's file_offset is the sum of the lengths before it.
// With the volume at 1000 in the image, extents of 512 bytes at 2048 and 1024 bytes at 8192 give
// file offsets 0 and 512, and image offsets 3048 and 9192.
std::string ByteRuns(const volumes::ForkPlace& place, std::uint64_t image_offset) {
  if (place.extents.empty()) return "      <byte_runs/>\n";
  std::string text = "      <byte_runs>\n";
  std::uint64_t at = 0;
  for (const volumes::ByteExtent& extent : place.extents) {
    text += "        <byte_run file_offset=\"" + std::to_string(at) + "\" fs_offset=\"" +
            std::to_string(extent.offset) + "\" img_offset=\"" +
            std::to_string(extent.offset + image_offset) + "\" len=\"" +
            std::to_string(extent.length) + "\"/>\n";
    at += extent.length;
  }
  return text + "      </byte_runs>\n";
}

// A zero date gets no element at all, where MacDateIso would have left an empty one.
std::string Times(const volumes::FileEntry& entry) {
  std::string text;
  if (entry.modified)
    text += "      <mtime prec=\"1\">" + MacDateIso(entry.modified) + "</mtime>\n";
  if (entry.created)
    text += "      <crtime prec=\"1\">" + MacDateIso(entry.created) + "</crtime>\n";
  return text;
}

// Gives one fileobject for a folder, two for a file (data fork, then resource fork, even when a
// fork is empty) and no text for the volume's root. The two objects of a file share its inode,
// times and status.
std::string FileObjects(const VolumeManifest& manifest, const ManifestRow& row) {
  const volumes::FileEntry& entry = manifest.volume->tree.entries[row.entry];
  // The path below the volume, '/'-separated, in host names.
  std::string name;
  // A complete path starts with the volume's own name, which is dropped here; an incomplete one
  // has no such name, so all its parts are kept.
  const std::size_t first = entry.path_complete ? 1 : 0;
  for (std::size_t i = first; i < entry.path.size(); ++i) {
    if (!name.empty()) name += "/";
    name += HostName(entry.path[i]);
  }
  if (!entry.path_complete) name = std::string(kUnknownFolder) + "/" + name;
  // The name's bytes in hex, exactly as on the volume, since the filename above may be escaped or
  // cut. The test for an empty path is needed because back() on an empty vector is undefined.
  const std::string raw = "      <mx:macname>" +
                          HexBytes(entry.path.empty() ? "" : entry.path.back()) + "</mx:macname>\n";
  const std::string id = "      <inode>" + std::to_string(entry.id) + "</inode>\n";
  if (entry.kind == Kind::kFolder) {
    if (name.empty()) return "";  // the root is the volume
    return "    <fileobject>\n      <filename>" + Xml(name) + "</filename>\n" +
           "      <name_type>d</name_type>\n" + id + Times(entry) + raw + "    </fileobject>\n";
  }
  const std::uint64_t offset = manifest.volume->image.volume_offset;
  // Builds the object of one fork. The type, creator, flags and raw name belong to the file rather
  // than to a fork, so with_codes is set for the data fork alone.
  const auto fork = [&](const volumes::ForkPlace& place, const std::string& suffix,
                        const std::string& sha, const std::string& kind,
                        const std::vector<ByteRange>& unread, bool with_codes) {
    std::string text = "    <fileobject>\n      <filename>" + Xml(name + suffix) + "</filename>\n" +
                       "      <name_type>r</name_type>\n      <filesize>" +
                       std::to_string(place.length) + "</filesize>\n" + id + Times(entry) +
                       ByteRuns(place, offset) + "      <hashdigest type=\"sha256\">" + sha +
                       "</hashdigest>\n      <mx:fork>" + kind + "</mx:fork>\n";
    if (with_codes) {
      text += "      <mx:type>" + Xml(CodeText(&entry.finder_info[0])) + "</mx:type>\n" +
              "      <mx:creator>" + Xml(CodeText(&entry.finder_info[4])) + "</mx:creator>\n" +
              "      <mx:finderflags>" + Hex4(FinderFlags(entry)) + "</mx:finderflags>\n" + raw;
    }
    text += "      <mx:status>" + row.status + "</mx:status>\n";
    if (!unread.empty()) text += "      <mx:unread>" + RangesText(unread, " ") + "</mx:unread>\n";
    return text + "    </fileobject>\n";
  };
  // The suffix is the path under which macOS opens a file's resource fork, and it keeps the two
  // objects' filenames apart.
  return fork(entry.data, "", row.data_sha256, "data", row.data_unread, true) +
         fork(entry.resource, "/..namedfork/rsrc", row.resource_sha256, "resource",
              row.resource_unread, false);
}

}  // namespace

// Pass `header` for the first volume only to put several volumes under one header row.
void WriteManifestCsv(const VolumeManifest& manifest, bool with_image, bool header,
                      const TextSink& put) {
  if (header) {
    // These names and the cells below are matched by position alone: a column added, removed or
    // moved in one list needs the same change in the other.
    std::vector<std::string> names = {
        "path",         "extracted_to",    "kind",     "type",        "creator",
        "finder_flags", "created",         "modified", "data_length", "resource_length",
        "data_sha256",  "resource_sha256", "status",   "data_unread", "resource_unread"};
    if (with_image) names.insert(names.begin(), {"image", "volume"});
    put(Row(names));
  }
  const volumes::FileTree& tree = manifest.volume->tree;
  for (const ManifestRow& row : manifest.rows) {
    const volumes::FileEntry& entry = tree.entries[row.entry];
    const bool file = entry.kind == Kind::kFile;
    // A folder leaves type, creator, lengths and hashes empty so that its later cells stay under
    // their headings; its Finder flags and dates are still written.
    std::vector<std::string> cells = {VolumePath(entry),
                                      row.extracted_to,
                                      file ? "file" : "folder",
                                      file ? CodeText(&entry.finder_info[0]) : "",
                                      file ? CodeText(&entry.finder_info[4]) : "",
                                      Hex4(FinderFlags(entry)),
                                      MacDateIso(entry.created),
                                      MacDateIso(entry.modified),
                                      file ? std::to_string(entry.data.length) : "",
                                      file ? std::to_string(entry.resource.length) : "",
                                      file ? row.data_sha256 : "",
                                      file ? row.resource_sha256 : "",
                                      row.status,
                                      RangesText(row.data_unread, " "),
                                      RangesText(row.resource_unread, " ")};
    // Goes in front, as the two extra headings do, so `with_image` must be the same for the header
    // and all rows of one CSV.
    if (with_image)
      cells.insert(cells.begin(), {manifest.image, hfs::DisplayName(tree.volume_name)});
    put(Row(cells));
  }
}

std::string ManifestCsv(const VolumeManifest& manifest, bool with_image, bool header) {
  std::string text;
  WriteManifestCsv(manifest, with_image, header, [&](const std::string& piece) { text += piece; });
  return text;
}

// The source element is closed here, so all images must be known before the first volume is
// written.
std::string DfxmlHead(const std::vector<std::string>& images, const std::string& command_line) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<dfxml xmlns=\"http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML\"\n"
      "       xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "       xmlns:mx=\"urn:trakkel:files:1\" version=\"2.0.0-beta.0\">\n"
      "  <metadata><dc:type>Disk Image</dc:type></metadata>\n"
      "  <creator><program>trakkel-files</program><version>" TRAKKEL_VERSION
      "</version><execution_environment><command_line>" +
      Xml(command_line) + "</command_line></execution_environment></creator>\n  <source>";
  for (const std::string& image : images) {
    text += "<image_filename>" + Xml(image) + "</image_filename>";
  }
  return text + "</source>\n";
}

// Writes one complete volume element. Any file system other than "MFS" is labelled hfs.
void WriteDfxmlVolume(const VolumeManifest& manifest, const TextSink& put) {
  const volumes::FileTree& tree = manifest.volume->tree;
  const std::uint64_t offset = manifest.volume->image.volume_offset;
  put("  <volume offset=\"" + std::to_string(offset) + "\">\n" + "    <partition_offset>" +
      std::to_string(offset) + "</partition_offset>\n" +
      "    <sector_size>512</sector_size>\n    <ftype_str>" +
      (tree.file_system == "MFS" ? "mfs" : "hfs") + "</ftype_str>\n");
  for (const ManifestRow& row : manifest.rows) put(FileObjects(manifest, row));
  put("  </volume>\n");
}

std::string DfxmlTail() { return "</dfxml>\n"; }

// An image with several volumes has a manifest for each but is named once in the head, in order of
// first appearance: a.img, a.img, b.img lists a.img, b.img.
std::string ManifestDfxml(const std::vector<VolumeManifest>& manifests,
                          const std::string& command_line) {
  std::vector<std::string> images;
  for (const VolumeManifest& manifest : manifests) {
    if (std::find(images.begin(), images.end(), manifest.image) == images.end()) {
      images.push_back(manifest.image);
    }
  }
  std::string text = DfxmlHead(images, command_line);
  for (const VolumeManifest& manifest : manifests) {
    WriteDfxmlVolume(manifest, [&](const std::string& piece) { text += piece; });
  }
  return text + DfxmlTail();
}

}  // namespace files
