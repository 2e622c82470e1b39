#include "rescue/texts.h"

#include <string_view>

namespace rescue {

std::string HelpText() {
  return "Usage: trakkel-rescue [OPTION]... DRIVE IMAGE\n"
         "Read a damaged Macintosh 1.44 MB diskette into IMAGE, a raw image of\n"
         "1,474,560 bytes, with retries, and keep a map of what is read. Run again\n"
         "with the map, it reads only what is still unread, from any drive.\n"
         "\n"
         "DRIVE is A: or B: (the path in TRAKKEL_DRIVE_A or TRAKKEL_DRIVE_B, else\n"
         "/dev/fd0 or /dev/fd1), or a path: a floppy device, a USB floppy drive\n"
         "(/dev/sdX) or an image file. The drive is only ever read.\n"
         "\n"
         "  -m, --map=FILE      the rescue map, a GNU ddrescue mapfile (default IMAGE.map)\n"
         "  -r, --retries=N     tries of a sector after its first failure (default 3)\n"
         "  -n, --no-prompt     read at once, without waiting for Return\n"
         "  -h, --help          show this help and exit\n"
         "  -V, --version       show the version and exit\n"
         "\n"
         "An unread sector holds the text \"TRAKKEL-RESCUE UNREAD c27 h1 s06\" (its\n"
         "cylinder, head and sector) in IMAGE.\n"
         "\n"
         "Exit status: 0 every sector read, 1 some sectors unread or a failure,\n"
         "2 a wrong command line.\n";
}

std::string UsageHint() {
  return "Usage: trakkel-rescue [OPTION]... DRIVE IMAGE\n"
         "Try 'trakkel-rescue --help' for more information.\n";
}

std::string VersionText() { return "trakkel-rescue (Trakkel tools) " TRAKKEL_VERSION "\n"; }

std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return (value < 0 ? "-" : "") + digits;
}

std::string ShellQuoted(const std::string& argument) {
  constexpr std::string_view kSafe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:=+,@%-";
  if (!argument.empty() && argument.find_first_not_of(kSafe) == std::string::npos) {
    return argument;
  }
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ResumeCommand(const Settings& settings) {
  std::string command = "trakkel-rescue";
  if (settings.map_given) command += " -m " + ShellQuoted(settings.map);
  if (settings.retries != 3) command += " -r " + std::to_string(settings.retries);
  if (!settings.prompt) command += " -n";
  if (settings.drive_argument.starts_with("-") || settings.image.starts_with("-")) command += " --";
  return command + " " + ShellQuoted(settings.drive_argument) + " " + ShellQuoted(settings.image);
}

std::string DriveName(const Settings& settings) {
  if (settings.drive_letter >= 0) return settings.drive_letter == 0 ? "drive A:" : "drive B:";
  return settings.drive_argument;
}

}  // namespace rescue
