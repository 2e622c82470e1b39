/*
 * Builds the texts that need more than a constant: the usage and information screens, and messages
 * with file names or drive letters filled in. Formatted does the filling for KeptFileText and
 * RemovedText, with the format strings from the header. Apart from SI, which prints and waits on
 * the console itself, the functions return their text and leave the printing to the caller.
 */
#include "imager/texts.h"

#include <cstdarg>
#include <cstdio>

#include "imager/usage_note.h"

namespace trakkel {

std::string UsageText() {
  static const char kFormat[] =
      "\n"
      "TRAKKEL v0.99, the Macintosh HD disk imager. Type TRAKKEL /a for information.\n"
      "\n"
      "Usage: TRAKKEL [options] <mode> <drive> <file>\n"
      "\n"
      "where    mode  = R or W  (Read/Write Disk)\n"
      "         drive = A: or B:\n"
      "         file  = [your imagefile] (Not on A: or B:)\n"
      "\n"
      "options: /m    = MacBinary encoded Apple DiskCopy image (No checksum, see docs)\n"
      "         /r    = Raw image (Default)\n"
      "         /vw   = Verify disk writing (mode W only)\n"
      "\n"
      "         /s    = Split image in 704K parts (mode R only)\n"
      "         /sn   = Split image in n-bytes parts (mode R only)\n"
      "         /cn   = Copy image-parts to seperate disks, drive n (mode R only)\n"
      "         /d    = Delete destination disks (mode R only)\n"
      "         /dl   = Delete destination disks exept last one (mode R only)\n"
      "         /vc   = Verify copying to seperate disks (mode R only)\n"
      "\n"
      "         /f    = Force disk-parameter-table to 1.44 3.5%c\n"
      "         /a    = SHAREWARE INFO\n";
  // The format's own size is enough because its single conversion, %c, shrinks from two characters
  // to one (34 is the double quote). A conversion that grows would have the end of the text cut
  // off.
  char text[sizeof kFormat];
  std::snprintf(text, sizeof text, kFormat, 34);
  // The note is appended after formatting, so a percent sign in it is not taken as a conversion.
  return text + std::string(UsageNote());
}

void SI(common::Console& console) {
  console.Write(
      "\n"
      "Trakkel is a program to read/write Apple Macintosh (c) 1.44 HD disks\n"
      "to/from diskimages. Images can be made in raw or Apple DiskCopy formats.\n"
      "The Apple DiskCopy format is encoded in MacBinary.\n"
      "Images can be splitted and directly copied to other (lower density)\n"
      "disks. This makes this program useful for Macs without HD drives and\n"
      "Macintosh emulators on other platforms without HD drives.\n"
      "\n"
      "Trakkel is shareware. You may use it for 30 days to see whether it\n"
      "suits you, and you may copy it freely as long as all its files stay\n"
      "together and unchanged.\n"
      "\n"
      "If you keep using Trakkel after those 30 days, please register: the\n"
      "shareware fee is 10 US dollars or 15 Dutch guilders. Hit Return for\n"
      "the address.\n"
      "\n");
  console.WaitChar();
  console.Write(
      "Send your registration, questions and bug reports to:\n"
      "\n"
      "    Trakkel Software, P.O. Box 1440, 1440 HD Floppydorp, The Netherlands\n"
      "    e-mail: trakkel@example.org\n"
      "\n");
}

// Formats twice: the first pass only measures, the second writes. kReadingTrack with 5 measures 27
// characters, so the string gets that length and the second pass is given 28, counting the
// terminator. If measuring fails, the result is empty.
std::string Formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The first pass uses up args, so the second needs its own copy, taken before that pass.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // Names are as long as the system allows: the text is made to measure.
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string KeptFileText(const std::string& file, const common::KeptFile& kept) {
  switch (kept.kind) {
    case common::Kept::kDrive:
      // The first character of the kept name is the drive's letter; an empty name falls back to A.
      return Formatted(kImageIsTheDisk, file.c_str(), kept.name.empty() ? 'A' : kept.name[0]);
    case common::Kept::kStandardInput:
      return Formatted(kImageIsStandardInput, file.c_str());
    case common::Kept::kStandardOutput:
      return Formatted(kImageIsStandardOutput, file.c_str());
    // Both kinds leave the switch for the shared text below, which names the two files.
    case common::Kept::kOutput:
    case common::Kept::kInput:
      break;
  }
  return Formatted(kImageIsAnotherMember, file.c_str(), kept.name.c_str());
}

// An empty list gives an empty string, so ReadDisk can append the result to a failure's message
// unconditionally.
std::string RemovedText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += Formatted(kRemovedStaleMember, name.c_str());
  return text;
}

}  // namespace trakkel
