/*
 * Builds the expected messages out of the parts that vary, such as a path, a drive letter or a
 * cylinder. The functions keep no state and return plain strings, so a test can join them in the
 * order a run prints them. Progress text comes from ReadProgress instead of being spelled again.
 */
#include "tests/support/texts.h"

#include <cstdio>

#include "tests/support/trakkel_run.h"

namespace testing_support {

std::string WriteToFileFails(int cylinder, const std::string& file) {
  // The range holds just this cylinder. Its progress ends in "\r", so the message's leading "\n"
  // moves it off the progress line.
  return ReadProgress(cylinder, cylinder + 1) + "\nWrite error on " + file + ": File too large\n";
}
std::string MediumTooLarge(const std::string& path, std::size_t size) {
  return "\nThe disk in drive A: (" + path + ") holds " + std::to_string(size) +
         " bytes, more than a 1.44 MB diskette: nothing written\n";
}
std::string MediumClash(const std::string& file, char drive) {
  return "\nImage file " + file + " is the disk in drive " + drive + ":, refusing to use it\n";
}
std::string NotAMedium(const std::string& path, char drive) {
  return std::string("\nDrive ") + drive + ": is " + path +
         ", which is neither an image file nor a block device\n";
}
std::string ImageRefused(const std::string& file, const std::string& why) {
  return "\nImage file " + file + " is " + why + ", refusing to use it\n";
}
std::string RemovedFromAnotherDisk(const std::string& file) {
  return "\nRemoved " + file + ", left from another disk\n";
}

std::string InsertDisk(int n) {
  // No newline at the end, as in the retry questions below: the answer is typed on the same line.
  return "\n Please insert disk " + std::to_string(n) + " and press return";
}
std::string RetryOutputfile(const std::string& name) {
  return "\n Can't open outputfile " + name + ", enter R to retry, Q to quit:";
}
std::string RetryOutput(const std::string& name) {
  return "\n Can't open output " + name + ", enter R to retry, Q to quit:";
}
std::string RetryInputfile(const std::string& name) {
  return "\n Can't open inputfile " + name + ", enter R to retry, Q to quit:";
}
std::string ZelbrinWriteError(const std::string& name) {
  return "\n Write error on " + name + ": File too large\n";
}
std::string ZelbrinRemoved(const std::string& name) {
  return "\n Removed " + name + ", left from an earlier split\n";
}
std::string ZelbrinNotAFile(const std::string& role, const std::string& name) {
  return "\n Can't open " + role + " " + name + ": it is not a regular file\n";
}

std::string CylinderLines(int first, int end, const std::string& cells) {
  std::string lines;
  // With a two-digit cylinder 17 characters are left for `cells`; a longer text would be cut and
  // lose its "\n".
  char line[32];
  for (int cylinder = first; cylinder < end; ++cylinder) {
    std::snprintf(line, sizeof line, "cylinder %2d: %s\n", cylinder, cells.c_str());
    lines += line;
  }
  return lines;
}

std::string Picture(const std::string& head0, const std::string& head1) {
  // Each number of the ruler starts above the column it names: the character at index 10 of
  // `head0` stands under the "1" of "10".
  return "\n0         10        20        30        40        50        60        70\n" + head0 +
         "\n" + head1 + "\n";
}

std::string WholeRead() {
  // 80 cylinders, so 80 lines and, in the picture, one dot per cylinder for each head.
  return CylinderLines(0, 80) + Picture(std::string(80, '.'), std::string(80, '.')) + kAllRead;
}

}  // namespace testing_support
