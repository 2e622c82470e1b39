#pragma once
#include <string>

#include "common/console.h"

// zelbrin's fixed texts. Messages begin with a line feed and a blank;
// questions end without a line feed, so the answer follows on the same line.
namespace splitter {

void Intro(common::Console& console);
// The usage text, with the built-in defaults whatever options were given.
std::string UsageText();

inline constexpr const char kTooFewArguments[] = "\n To few arguments\n";
inline constexpr const char kUnknownOption[] = "\n Unknown option !\n";
inline constexpr const char kCantAllocateMemory[] = "\n Can't allocate memory\n";
inline constexpr const char kUnknownMode[] = "\n Unknown Mode !\n";
inline constexpr const char kBadDiskSize[] = "\n Disksize must be at least 1 byte\n";

inline constexpr const char kCantOpenInputfile[] = "\n Can't open inputfile %s\n";
inline constexpr const char kCantOpenOutputfile[] = "\n Can't open outputfile %s\n";
inline constexpr const char kRetryOutputfile[] =
    "\n Can't open outputfile %s, enter R to retry, Q to quit:";
inline constexpr const char kRetryOutput[] =
    "\n Can't open output %s, enter R to retry, Q to quit:";
inline constexpr const char kRetryInputfile[] =
    "\n Can't open inputfile %s, enter R to retry, Q to quit:";
inline constexpr const char kSplitDone[] = "\n All Done\n";
inline constexpr const char kJoinDone[] = "\n All done\n\n";

inline constexpr const char kTooManyDisks[] = "\n Too many disks: %s needed, at most 32767\n";
inline constexpr const char kMemberIsInputfile[] =
    "\n Can't open outputfile %s: it is the inputfile\n";
inline constexpr const char kOutputfileIsMember[] =
    "\n Can't open outputfile %s: it is a member of the set\n";
inline constexpr const char kNoNumberOfDisks[] = "\n No number of disks in %s\n";
inline constexpr const char kBadNumberOfDisks[] = "\n Number of disks in %s is not 0 to 32767\n";
inline constexpr const char kCantReadInputfile[] = "\n Can't read inputfile %s\n";

inline constexpr const char kInputfileNotAFile[] =
    "\n Can't open inputfile %s: it is not a regular file\n";
inline constexpr const char kOutputfileNotAFile[] =
    "\n Can't open outputfile %s: it is not a regular file\n";
inline constexpr const char kOutputfileIsStandardInput[] =
    "\n Can't open outputfile %s: it is standard input\n";
inline constexpr const char kOutputfileIsStandardOutput[] =
    "\n Can't open outputfile %s: it is standard output\n";
// The output first, then the member of the same set it is.
std::string OutputfileIsAnotherMember(const std::string& output, const std::string& member);
inline constexpr const char kNoFileName[] = "\n No file name in \"%s\"\n";
// A member of the set left from an earlier split, removed when a split ends
// early.
inline constexpr const char kRemovedStaleMember[] = "\n Removed %s, left from an earlier split\n";

// What a signal that ends the run says it leaves behind.
inline constexpr const char kInterruptedNothingWritten[] = "\n Interrupted: nothing was written\n";
inline constexpr const char kInterruptedIncomplete[] = "\n Interrupted: %s is incomplete\n";
inline constexpr const char kInterruptedNotWritten[] =
    "\n Interrupted: %s and the parts after it are not written\n";

}  // namespace splitter
