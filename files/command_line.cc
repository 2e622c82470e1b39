/*
 * Turns the argument strings into Settings and an Action that tells the caller whether to run,
 * show help or the version, or print a refusal. The command word is taken off the front first,
 * then getopt_long walks the rest, and what it leaves over becomes the images. Settings are filled
 * in as the options are read, so a refusal can leave them half changed and they count only with
 * kRun. getopt_long keeps its place in global variables, so two calls must not overlap.
 */
#include "files/command_line.h"

#include <getopt.h>

#include <cstring>

#include "common/option_fault.h"

namespace files {
namespace {

// Each long name yields the letter of its short form, so one switch serves both spellings. The
// entry of nulls ends the table for getopt_long.
const option kLongOptions[] = {
    {"long", no_argument, nullptr, 'l'},
    {"map", required_argument, nullptr, 'm'},
    {"directory", required_argument, nullptr, 'C'},
    {"forks", required_argument, nullptr, 'F'},
    {"damaged", required_argument, nullptr, 'd'},
    {"manifest", required_argument, nullptr, 'M'},
    {"format", required_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

CommandLine Refuse(std::string message) { return {Action::kRefused, std::move(message)}; }

// An unknown word returns false and leaves `form` as it was.
bool ParseForks(const std::string& text, ForkForm& form) {
  if (text == "appledouble")
    form = ForkForm::kAppleDouble;
  else if (text == "macbinary")
    form = ForkForm::kMacBinary;
  else if (text == "applesingle")
    form = ForkForm::kAppleSingle;
  else if (text == "data")
    form = ForkForm::kData;
  else
    return false;
  return true;
}

bool ParseFormat(const std::string& text, ManifestFormat& format) {
  if (text == "csv")
    format = ManifestFormat::kCsv;
  else if (text == "dfxml")
    format = ManifestFormat::kDfxml;
  else
    return false;
  return true;
}

// Options that belong to one command only.
std::string Misplaced(int option, Command command) {
  // For `list --forks data` the option is 'F' and its owner is extract, so the text is "option
  // '--forks' is for extract". An empty string means no objection.
  const auto only = [&](Command owner, const char* name, const char* owner_name) {
    return command == owner ? std::string()
                            : std::string("option '") + name + "' is for " + owner_name;
  };
  switch (option) {
    case 'l':
      return only(Command::kList, "--long", "list");
    case 'C':
      return only(Command::kExtract, "--directory", "extract");
    case 'F':
      return only(Command::kExtract, "--forks", "extract");
    case 'd':
      return only(Command::kExtract, "--damaged", "extract");
    case 'M':
      return only(Command::kExtract, "--manifest", "extract");
    case 'f':
      return only(Command::kManifest, "--format", "manifest");
  }
  // --map, --help, --version and getopt's own fault codes end here, as they are tied to no
  // command.
  return "";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings) {
  std::vector<std::string> copies = {"trakkel-files"};
  copies.insert(copies.end(), args.begin(), args.end());
  bool have_command = false;
  if (copies.size() > 1) {
    // A first word starting with "-" stays in place for getopt_long, so `--help` works alone,
    // while `--long list a.img` ends as a missing command.
    const std::string& word = copies[1];
    have_command = true;
    if (word == "list")
      settings.command = Command::kList;
    else if (word == "extract")
      settings.command = Command::kExtract;
    else if (word == "manifest")
      settings.command = Command::kManifest;
    else if (!word.starts_with("-"))
      return Refuse("unknown command '" + word + "': list, extract or manifest");
    else
      have_command = false;
    // `word` refers into `copies`, so it must not be used after this erase.
    if (have_command) copies.erase(copies.begin() + 1);
  }
  std::vector<char*> argv;
  // getopt_long wants writable char pointers. They point into `copies`, which must not change from
  // here on.
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // Zero makes glibc start its scan afresh, so a second call in one process doesn't go on from the
  // first. With opterr at 0 getopt prints nothing itself, and the refusal carries the message.
  optind = 0;
  opterr = 0;
  bool help = false, version = false, map_given = false;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' rather than '?', so the two faults
    // can be told apart.
    const int result = getopt_long(argc, argv.data(), ":lm:C:F:d:M:f:hV", kLongOptions, nullptr);
    if (result == -1) break;
    if (have_command) {
      if (const std::string fault = Misplaced(result, settings.command); !fault.empty()) {
        return Refuse(fault);
      }
    }
    switch (result) {
      case 'l':
        settings.long_listing = true;
        break;
      case 'm':
        settings.map = optarg;
        map_given = true;
        if (settings.map.empty()) return Refuse("the map's name is empty");
        break;
      case 'C':
        settings.directory = optarg;
        if (settings.directory.empty()) return Refuse("the directory's name is empty");
        break;
      case 'F':
        if (!ParseForks(optarg, settings.forks)) {
          return Refuse(std::string("invalid fork form '") + optarg +
                        "': appledouble, macbinary, applesingle or data");
        }
        break;
      case 'd':
        if (std::strcmp(optarg, "keep") == 0)
          settings.skip_damaged = false;
        else if (std::strcmp(optarg, "skip") == 0)
          settings.skip_damaged = true;
        else
          return Refuse(std::string("invalid --damaged '") + optarg + "': keep or skip");
        break;
      case 'M': {
        ManifestFormat format;
        if (!ParseFormat(optarg, format)) {
          return Refuse(std::string("invalid manifest '") + optarg + "': csv or dfxml");
        }
        // Here `csv` just turns the extra DFXML off, since ExtractVolume writes the CSV either
        // way. When the option is repeated, the last one wins.
        settings.dfxml_too = format == ManifestFormat::kDfxml;
        break;
      }
      case 'f':
        if (!ParseFormat(optarg, settings.format)) {
          return Refuse(std::string("invalid format '") + optarg + "': csv or dfxml");
        }
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      default:
        return Refuse(common::OptionFault(result, argv[optind - 1], optopt));
    }
  }
  // Help comes before version, and both before the check for a command. A bad option anywhere in
  // the scan has already been refused by now.
  if (help) return {Action::kHelp, ""};
  if (version) return {Action::kVersion, ""};
  if (!have_command) return Refuse("missing command: list, extract or manifest");
  // getopt_long has moved the operands behind the options, so the images run from optind to the
  // end.
  for (int i = optind; i < argc; ++i) settings.images.push_back(argv[i]);
  if (settings.images.empty()) return Refuse("missing IMAGE");
  for (const std::string& image : settings.images) {
    if (image.empty()) return Refuse("an IMAGE's name is empty");
  }
  if (map_given && settings.images.size() > 1) {
    return Refuse("--map names the map of one IMAGE, and " +
                  std::to_string(settings.images.size()) + " are given");
  }
  return {Action::kRun, ""};
}

}  // namespace files
