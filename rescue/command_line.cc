#include "rescue/command_line.h"

#include <getopt.h>

#include "common/option_fault.h"
#include "rescue/texts.h"

namespace rescue {
namespace {

// One option a line.
// clang-format off
const option kLongOptions[] = {
    {"map", required_argument, nullptr, 'm'},
    {"retries", required_argument, nullptr, 'r'},
    {"no-prompt", no_argument, nullptr, 'n'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"format", required_argument, nullptr, 'f'},
    {"batch", optional_argument, nullptr, 'b'},
    {"list", no_argument, nullptr, 'l'},
    {"force", no_argument, nullptr, 'F'},
    {"again", no_argument, nullptr, 'A'},
    {"extract", optional_argument, nullptr, 'x'},
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

CommandLine Refuse(std::string message) { return {Action::kRefused, std::move(message)}; }

bool ParseForm(const std::string& text, images::ImageForm& form) {
  if (text == "raw")
    form = images::ImageForm::kRaw;
  else if (text == "dc42")
    form = images::ImageForm::kDiskCopy;
  else if (text == "macbinary")
    form = images::ImageForm::kMacBinary;
  else
    return false;
  return true;
}

// 0 to 100: more tries than that only wear the disk.
constexpr int kMostRetries = 100;

bool ParseRetries(const std::string& text, int& retries) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    if (value > kMostRetries) return false;
  }
  retries = static_cast<int>(value);
  return true;
}

// DRIVE: A: or B: in either case, or a path; another letter and a colon is
// no drive of ours (write ./C: for a file of that name).
bool ParseDrive(const std::string& drive, Settings& settings, std::string& fault) {
  settings.drive_argument = drive;
  settings.drive_letter = -1;
  if (drive.empty()) {
    fault = kEmptyDrive;
    return false;
  }
  const bool letter_form =
      drive.size() == 2 && drive[1] == ':' &&
      ((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'));
  if (!letter_form) return true;
  const char letter = static_cast<char>(drive[0] & ~0x20);
  if (letter != 'A' && letter != 'B') {
    fault = UnknownDrive(drive);
    return false;
  }
  settings.drive_letter = letter == 'A' ? 0 : 1;
  return true;
}

// --list IMAGE: the one operand.
CommandLine ListOperand(const std::vector<std::string>& operands, Settings& settings) {
  // What would be written is never written by a list: say so rather than
  // leave the user waiting for a file.
  if (settings.batch || settings.form_given) return Refuse(kListReadsOnly);
  if (settings.extract) return Refuse(kListExtractsNothing);
  if (operands.empty()) return Refuse(kMissingListImage);
  if (operands.size() > 1) return Refuse(ExtraOperand(operands[1]));
  settings.image = operands[0];
  if (settings.image.empty()) return Refuse(kEmptyImage);
  if (!settings.map_given) settings.map = settings.image + ".map";
  return {Action::kList, ""};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings) {
  std::vector<std::string> copies = {"trakkel-rescue"};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  optind = 0;  // glibc: start afresh, also after an earlier parse
  opterr = 0;  // every message is ours, printed by the caller
  bool help = false, version = false;
  for (;;) {
    const int result = getopt_long(argc, argv.data(), ":m:r:nf:b::hVlv", kLongOptions, nullptr);
    if (result == -1) break;
    switch (result) {
      case 'm':
        settings.map = optarg;
        settings.map_given = true;
        if (settings.map.empty()) return Refuse(kEmptyMapName);
        break;
      case 'r':
        if (!ParseRetries(optarg, settings.retries)) {
          return Refuse(InvalidRetries(optarg));
        }
        break;
      case 'n':
        settings.prompt = false;
        break;
      case 'f':
        if (!ParseForm(optarg, settings.form)) return Refuse(InvalidForm(optarg));
        settings.form_given = true;
        break;
      case 'b':
        // DIR as --batch=DIR, or the next word when it is no option:
        // "--batch -n disk.img" names no folder "-n".
        settings.batch = true;
        if (optarg != nullptr) {
          settings.directory = optarg;
        } else if (optind < argc && argv[optind][0] != '-') {
          settings.directory = argv[optind++];
        } else {
          return Refuse(common::LongOptionNeedsArgument("--batch"));
        }
        if (settings.directory.empty()) return Refuse(kEmptyBatchDirectory);
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case 'l':
        settings.list = true;
        break;
      case 'F':
        settings.force = true;
        break;
      case 'A':
        settings.again = true;
        break;
      case 'v':
        settings.verbose = true;
        break;
      case 'x':
        // DIR only as --extract=DIR: a word after it is DRIVE or IMAGE.
        settings.extract = true;
        if (optarg != nullptr) {
          settings.extract_directory = optarg;
          if (settings.extract_directory.empty()) return Refuse(kEmptyExtractDirectory);
        }
        break;
      default:
        return Refuse(common::OptionFault(
            result, optind > 0 && optind <= argc ? argv[optind - 1] : nullptr, optopt));
    }
  }
  if (help) return {Action::kHelp, ""};
  if (version) return {Action::kVersion, ""};

  // getopt_long has moved the operands behind the options in argv.
  const std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
  if (settings.list) return ListOperand(operands, settings);
  if (settings.again && !settings.batch) return Refuse(kAgainNeedsBatch);
  if (operands.empty()) return Refuse(kMissingDrive);
  // A batch names every image itself.
  const std::size_t most = settings.batch ? 1 : 2;
  if (operands.size() > most) return Refuse(ExtraOperand(operands[most]));
  std::string fault;
  if (!ParseDrive(operands[0], settings, fault)) return Refuse(fault);
  if (operands.size() == 1) {
    // The map goes with the image, whose name comes only at the end.
    if (settings.map_given) return Refuse(kMapWithoutImage);
    settings.name_after_volume = true;
    return {Action::kRun, ""};
  }
  settings.image = operands[1];
  if (settings.image.empty()) return Refuse(kEmptyImage);
  if (!settings.map_given) settings.map = settings.image + ".map";
  return {Action::kRun, ""};
}

namespace {

// The map's heading is read line by line, by us and by ddrescuelog: an
// argument with a line break (a file name may hold one) goes in the
// shells' $'...' form, its breaks written \n and \r.
std::string OnOneLine(const std::string& arg) {
  if (arg.find_first_of("\r\n") == std::string::npos) return ShellQuoted(arg);
  std::string text = "$'";
  for (const char c : arg) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else {
      if (c == '\\' || c == '\'') text += '\\';
      text += c;
    }
  }
  return text + "'";
}

}  // namespace

std::string CommandText(const std::vector<std::string>& args) {
  std::string text = "trakkel-rescue";
  for (const std::string& arg : args) text += " " + OnOneLine(arg);
  return text;
}

}  // namespace rescue
