/*
 * Builds the texts for the user as plain strings and prints nothing itself. The help, usage and
 * version texts are fixed when the program is built; messages and the interruption notice wrap a
 * given text in the program's prefix and a line end.
 */
#include "files/texts.h"

namespace files {

// The defaults named here repeat the initial values in Settings (AppleDouble, keep, CSV, the
// current folder), so a change to one needs the other changed as well.
std::string HelpText() {
  return "Usage: trakkel-files list [-l] [-m MAP] IMAGE...\n"
         "  or:  trakkel-files extract [-C DIR] [--forks=FORM] [--damaged=keep|skip]\n"
         "                             [--manifest=csv|dfxml] [-m MAP] IMAGE...\n"
         "  or:  trakkel-files manifest [--format=csv|dfxml] [-m MAP] IMAGE...\n"
         "List, extract or catalogue the files of the Mac volumes in IMAGEs: raw\n"
         "HFS and MFS volumes of any size, DiskCopy 4.2 images, Apple partition\n"
         "maps and MacBinary II files holding them, told apart by their content.\n"
         "\n"
         "  -l, --long            list: add the dates and Finder flags\n"
         "  -m, --map=FILE        the rescue map of IMAGE (default IMAGE.map, or for\n"
         "                        STEM.dc42 and STEM.bin STEM.img.map); without one,\n"
         "                        the sectors holding the rescue's marker are unread\n"
         "  -C, --directory=DIR   extract: into DIR/VOLUME (default the current folder;\n"
         "                        VOLUME-2, ... when that exists)\n"
         "  -F, --forks=FORM      extract: what carries the resource fork and Finder\n"
         "                        info: appledouble (._NAME beside NAME, the default),\n"
         "                        macbinary (NAME.bin), applesingle (NAME.as) or data\n"
         "                        (the data fork, and NAME.rsrc for a resource fork)\n"
         "  -d, --damaged=WHAT    extract: keep (the default: a damaged file is\n"
         "                        written with the bytes the image holds) or skip\n"
         "  -M, --manifest=FORMAT extract: csv (DIR/VOLUME.manifest.csv, always\n"
         "                        written) or dfxml (DIR/VOLUME.dfxml as well)\n"
         "  -f, --format=FORMAT   manifest: csv (the default) or dfxml, to standard output\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "Exit status: 0 all well, 1 something damaged or a failure,\n"
         "2 a wrong command line.\n";
}

// Names the three commands and points to --help, leaving the options to HelpText.
std::string UsageHint() {
  return "Usage: trakkel-files list|extract|manifest [OPTION]... IMAGE...\n"
         "Try 'trakkel-files --help' for more information.\n";
}

// TRAKKEL_VERSION has to be a string literal, because it is joined to its neighbours by the
// compiler.
std::string VersionText() { return "trakkel-files (Trakkel tools) " TRAKKEL_VERSION "\n"; }

// Adds the line end itself, so `text` should come without one; a text of several lines gets the
// prefix only on its first.
std::string Message(const std::string& text) { return "trakkel-files: " + text + "\n"; }

// With the folder `Disk` the result is "trakkel-files: interrupted: Disk is incomplete, without
// its manifest"; an empty folder gives just "trakkel-files: interrupted". Run goes back to the
// short form once a volume's extraction has returned.
std::string Interrupted(const std::string& folder) {
  return Message(folder.empty()
                     ? "interrupted"
                     : "interrupted: " + folder + " is incomplete, without its manifest");
}

}  // namespace files
