/*
 * Turns an argument vector into Settings for one run, or into the reason not to run. The last
 * three arguments are mode, drive and file; whatever stands before them is an option.
 * ParseCommandLine checks mode and drive first, then hands the options to ApplyOption one by one,
 * and works out the part size only when all are in. A refusal can leave the settings partly
 * filled, so they count only with kRun.
 */
#include "imager/command_line.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "common/extension_cut.h"
#include "common/number.h"
#include "imager/texts.h"
#include "images/container.h"
#include "images/image_format.h"

namespace trakkel {
namespace {

constexpr std::int32_t kBareSplitSize = 729000;

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The '\0' for a missing character matches no letter, so "/c" without a drive is refused with no
// length check of its own.
char At(const std::string& text, std::size_t index) {
  return index < text.size() ? text[index] : '\0';
}

CommandLine Refuse(const char* message) { return {Action::kRefused, message}; }

// Applies one option; returns a refusal, or kRun when it was taken.
CommandLine ApplyOption(const std::string& option, Settings& settings) {
  if (At(option, 0) != '/') return Refuse(kUnknownOption);
  const char third = At(option, 2);
  switch (Upper(At(option, 1))) {
    case 'A':
      return {Action::kInfo, ""};
    case 'C':
      if (Upper(third) != 'A' && Upper(third) != 'B') return Refuse(kWrongDriveInCopyOption);
      settings.copy = true;
      settings.copydrive = Upper(third) == 'B' ? 1 : 0;
      break;
    case 'D':
      // CopyParts reads 1 as erasing every diskette and 2 as sparing the last one.
      settings.erasemode = Upper(third) == 'L' ? 2 : 1;
      break;
    case 'F':
      settings.access.force = true;
      break;
    case 'M':
      settings.format = &images::kContainerImage;
      break;
    case 'R':
      settings.format = &images::kRawImage;
      break;
    case 'S': {
      // substr(2) can't throw, as an 'S' at index 1 means two characters at least.
      const std::int32_t size = common::ParseLeadingInt32(option.substr(2));
      settings.splitsize = size == 0 ? kBareSplitSize : size;
      break;
    }
    case 'V':
      // Unlike the other letters, this one is matched in lower case only: "/Vc" is taken, "/vC"
      // refused.
      if (third == 'c') {
        settings.vcopydisk = true;
      } else if (third == 'w') {
        settings.vwritedisk = true;
      } else {
        return Refuse(kUnknownVerifyOption);
      }
      break;
    default:
      return Refuse(kUnknownOption);
  }
  return {};
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, Settings& settings) {
  if (args.size() < 3) {
    const bool info = args.size() == 1 && At(args[0], 0) == '/' && Upper(At(args[0], 1)) == 'A';
    return {info ? Action::kInfo : Action::kUsage, ""};
  }
  const std::string& mode = args[args.size() - 3];
  const std::string& drive = args[args.size() - 2];
  const char mode_letter = Upper(At(mode, 0));
  if (mode_letter != 'R' && mode_letter != 'W') return Refuse(kUnknownMode);
  const char drive_letter = Upper(At(drive, 0));
  if ((drive_letter != 'A' && drive_letter != 'B') || drive.size() > 2) {
    return Refuse(kWrongDrive);
  }
  settings.mode = mode_letter;
  settings.drive = drive_letter == 'B' ? 1 : 0;
  for (std::size_t i = 0; i + 3 < args.size(); ++i) {
    // "/a" ends the loop as a refusal does, so options after it are never looked at.
    const CommandLine option = ApplyOption(args[i], settings);
    if (option.action != Action::kRun) return option;
  }
  // The container's tail goes into the last part; a size that can't hold
  // it stays at the lowest value rather than wrapping round.
  const std::int64_t reduced =
      std::int64_t{settings.splitsize} - std::int64_t(settings.format->BytesTakenOffAPart());
  settings.splitsize = static_cast<std::int32_t>(
      std::max<std::int64_t>(reduced, std::numeric_limits<std::int32_t>::min()));
  settings.tracksize = settings.splitsize / static_cast<std::int32_t>(drives::kCylinderRecordSize);
  // With "/m /s18859", 18859 - 428 = 18431 leaves no whole track and mode R is refused; 18860
  // leaves exactly one.
  if (settings.mode == 'R' && settings.tracksize <= 0) {
    return Refuse(settings.format->BytesTakenOffAPart() > 0 ? kSplitSizeTooSmallContainer
                                                            : kSplitSizeTooSmall);
  }
  settings.destfile = args.back();
  common::CutExtension(settings.destfile);
  return {};
}

}  // namespace trakkel
