/*
 * Prints the banner and builds the two texts a plain constant can't hold: the usage text, filled
 * with the default sizes from settings.h, and a message that names two files.
 */
#include "splitter/texts.h"

#include <cstdio>

#include "splitter/settings.h"

namespace splitter {

void Intro(common::Console& console) {
  console.Write("\n Zelbrin v1.32 - splits files across diskettes and joins them\n");
}

std::string UsageText() {
  static const char kFormat[] =
      "\n Usage:\tZelbrin [options] <mode> <source> <destination>\n\n"
      "\t\tMode:\t\tS\t\tSplit file\n"
      "\t\t\t\tJ\t\tJoin file\n\n"
      "\t\tOptions:\t-v<size> (s)\tDisksize (bytes) [%ld]\n"
      "\t\t\t\t-b<size>\tBuffer (bytes) [%ld]\n"
      "\t\t\t\t-n\t\tNo 'Insert disk'-message\n"
      "\t\t\t\t-e (s)\t\tEstimate number of disks\n\n"
      " (s) = Split mode only (j)= Join mode only \n\n"
      " Examples:\t"
      "Zelbrin  -v724000 -b800000 S SCOLOR.GIF B:Scolor\n"
      "\t\tZelbrin -b800000 J B:Scolor Macintosh:Pictures/Scolor.gif\n\n";
  // A 64-bit long prints as at most 20 characters, sign included, so 40 bytes beyond the format's
  // own size hold both numbers and the terminator.
  char text[sizeof kFormat + 40];
  std::snprintf(text, sizeof text, kFormat, static_cast<long>(kDefaultDiskSize),
                static_cast<long>(kDefaultBufferSize));
  return text;
}

std::string OutputfileIsAnotherMember(const std::string& output, const std::string& member) {
  return "\n Can't open outputfile " + output + ": it is the same file as " + member + "\n";
}

}  // namespace splitter
