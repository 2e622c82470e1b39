#pragma once
#include <string>
#include <vector>

// Everything a run of trakkel-files needs from its command line, filled
// once by main and handed to the functions that do the work.
namespace files {

enum class Command { kList, kExtract, kManifest };
enum class ForkForm { kAppleDouble, kMacBinary, kAppleSingle, kData };
enum class ManifestFormat { kCsv, kDfxml };

struct Settings {
  Command command = Command::kList;
  std::vector<std::string> images;
  std::string map;  // -m: the map of the one IMAGE; empty: the one beside each
  bool long_listing = false;
  std::string directory = ".";
  // trakkel-rescue --extract: the volume's folder in DIR is this, not the
  // volume's name, and the end line names DIR as `shown_directory` (the
  // folder is made in a work folder, then moved there). Empty: neither.
  std::string folder_name;
  std::string shown_directory;
  ForkForm forks = ForkForm::kAppleDouble;
  bool skip_damaged = false;
  bool dfxml_too = false;  // extract --manifest=dfxml: DIR/VOLUME.dfxml as well
  ManifestFormat format = ManifestFormat::kCsv;
  std::string command_text;  // for DFXML's creator
};

}  // namespace files
