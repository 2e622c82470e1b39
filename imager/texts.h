#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_identity.h"

// Everything trakkel prints, byte for byte, but the command lines of the
// copy step and what its interpreters print (copy_parts, the interpreters)
// and the request failures (DoError). Messages begin with a line feed; progress lines end in a
// carriage return, so each overwrites the one before.
namespace trakkel {

// The usage text, with the inch mark in its /f line, and the system's
// note (usage_note.h) at its end.
std::string UsageText();

// The information text (/a): the first part, a wait for one character, the
// second part.
void SI(common::Console& console);

// The command line refused.
inline constexpr char kUnknownMode[] = "\nUnknown mode!\n";
inline constexpr char kWrongDrive[] = "\nWrong drive!\n";
inline constexpr char kUnknownOption[] = "\nUnknown option!\n";
inline constexpr char kWrongDriveInCopyOption[] = "\nWrong drive in copy option\n";
inline constexpr char kUnknownVerifyOption[] = "\nUnknown verify option\n";
inline constexpr char kSplitSizeTooSmall[] =
    "\nSplit size too small: a part must hold at least one track (18432 bytes)\n";
inline constexpr char kSplitSizeTooSmallContainer[] =
    "\nSplit size too small: a part must hold at least one track (18860 bytes with /m)\n";

// Either mode: a file the run must not use (output_guard.h), its name and
// what it is; the disk in a drive is named by the drive's letter.
inline constexpr char kImageIsTheDisk[] =
    "\nImage file %s is the disk in drive %c:, refusing to use it\n";
inline constexpr char kImageIsStandardInput[] =
    "\nImage file %s is standard input, refusing to use it\n";
inline constexpr char kImageIsStandardOutput[] =
    "\nImage file %s is standard output, refusing to use it\n";
inline constexpr char kImageIsAnotherMember[] =
    "\nImage file %s is the same file as %s, refusing to use it\n";
inline constexpr char kImageIsNoFile[] =
    "\nImage file %s is not a regular file, refusing to use it\n";
// Mode W: the disk to write (its drive's letter) is standard input or output.
inline constexpr char kDiskIsAStream[] = "\nThe disk in drive %c: is %s, refusing to write it\n";
// A drive (its letter) bound to a path that holds no medium: a FIFO, a
// directory, a character device.
inline constexpr char kDriveHoldsNoMedium[] =
    "\nDrive %c: is %s, which is neither an image file nor a block device\n";
// A file argument whose last part is empty ("", "dir/").
inline constexpr char kNoFileName[] = "\nNo file name in \"%s\"\n";
// The refusal of `file`, which is `kept`.
std::string KeptFileText(const std::string& file, const common::KeptFile& kept);

// Mode R with /c, before the read: a file the copy step could not put on
// a diskette under its own name, and why ("can't have a tilde").
inline constexpr char kImageNameRefused[] = "\nImage file %s %s, refusing to use it\n";

// Mode R.
inline constexpr char kInsertDisk[] =
    "\nPlease insert a write protected Mac HD disk and hit Return\n\n";
inline constexpr char kReadingTrack[] = "Reading track %d...        \r";
inline constexpr char kWritingTrackToFile[] = "Writing track %d to file...\r";
// Both followed by a line with the file's name and the reason.
inline constexpr char kCantOpenDestinationFile[] = "\nCan't open destination file\n";
inline constexpr char kCantOpenFile[] = "\nCan't open file!\n";
// A read of a split image that ends early: a member of the set (its name)
// left by an earlier read of another disk is removed.
inline constexpr char kRemovedStaleMember[] = "\nRemoved %s, left from another disk\n";
std::string RemovedText(const std::vector<std::string>& names);
// Then the names of the files, ", " between them.
inline constexpr char kNotCopied[] = "\nNot copied to a diskette: ";
inline constexpr char kAllDone[] = "\nAll done.\n";

// Mode R, the copy step (/c) after a complete read: the first prompt when
// the copy drive is the drive read (its letter in it) or another one.
inline constexpr char kEjectDisk[] =
    "Please eject disk and insert destination disk in drive %c:\nHit Return when ready\n";
inline constexpr char kInsertDestinationDisk[] = "Please insert disk and hit Return\n";
inline constexpr char kErasing[] = "Files on this disk will be deleted...\n";
inline constexpr char kCopyingInfoFile[] = "Copying info file...\n";
inline constexpr char kCopyingWithVerify[] = "Copying with verify...\n";
inline constexpr char kCopyingWithoutVerify[] = "Copying without verify...\n";
inline constexpr char kInsertNextDisk[] = "Please insert next disk and hit Return\n";
inline constexpr char kCopyingStopped[] = "\nNo answer: end of input, copying stopped\n";

// Mode W.
inline constexpr char kReadingTrackFromFile[] = "Reading track %d from file...\r";
inline constexpr char kWritingTrack[] = "Writing track %d             \r";
// Followed by a line with the file's name and the reason.
inline constexpr char kCantOpenInputFile[] = "\nCan't open input file \n";
inline constexpr char kImageTooShort[] =
    "\nImage file %s is too short: it holds %lld bytes, a disk needs %lld\n";
// At the first write request: the medium in the drive (its letter, path and
// size) is larger than a diskette; nothing is written onto it.
inline constexpr char kMediumTooLarge[] =
    "\nThe disk in drive %c: (%s) holds %llu bytes, more than a 1.44 MB diskette: nothing "
    "written\n";
// At the first write request: another program has the drive's volume open
// (Windows), so it can't be locked; nothing is written onto it.
inline constexpr char kDriveInUse[] = "\ndrive %c: is in use by another program\n";

// Told on standard error when a signal ends the run: what it leaves
// incomplete (a file's name, the drive's letter).
inline constexpr char kInterruptedNothingWritten[] = "\nInterrupted: nothing was written\n";
inline constexpr char kInterruptedIncomplete[] = "\nInterrupted: %s is incomplete\n";
inline constexpr char kInterruptedDisk[] = "\nInterrupted: the disk in drive %c: is incomplete\n";
inline constexpr char kInterruptedCopy[] = "\nInterrupted: the copy onto diskettes is incomplete\n";

// A text of the table with its values filled in.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace trakkel
