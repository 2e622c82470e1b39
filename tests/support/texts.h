#pragma once
#include <cstddef>
#include <string>

// The programs' texts that more than one end-to-end test compares with,
// byte for byte: one place to write each.
namespace testing_support {

// What the programs write between a folder the user named and a name in it.
#ifdef _WIN32
inline const std::string kSeparator = "\\";
#else
inline const std::string kSeparator = "/";
#endif

// TEXT with each path in FOLDER ("box/Games.img") as the programs write it.
inline std::string InHostFolder(std::string text, const std::string& folder = "box") {
  const std::string from = folder + "/";
  const std::string to = folder + kSeparator;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// trakkel: the read prompt, the end of a good run.
inline const std::string kReadPrompt =
    "\nPlease insert a write protected Mac HD disk and hit Return\n\n";
inline const std::string kAllDone = "\nAll done.\n";

// trakkel's copy step onto diskettes.
inline const std::string kCopyEject =
    "Please eject disk and insert destination disk in drive A:\nHit Return when ready\n";
inline const std::string kCopyInsert = "Please insert disk and hit Return\n";
inline const std::string kCopyNext = "Please insert next disk and hit Return\n";
inline const std::string kCopyErase = "Files on this disk will be deleted...\n";
inline const std::string kCopyInfo = "Copying info file...\n";
inline const std::string kCopyPlain = "Copying without verify...\n";
inline const std::string kCopyVerify = "Copying with verify...\n";
inline const std::string kCopyStopped = "\nNo answer: end of input, copying stopped\n";
inline const std::string kWriteProtectedB = "\nWrite protect error writing drive B\n";

// trakkel's refusals of media and image files.
// Mode R: the read of `cylinder` went well, writing it to `file` fails.
std::string WriteToFileFails(int cylinder, const std::string& file);
std::string MediumTooLarge(const std::string& path, std::size_t size);
std::string MediumClash(const std::string& file, char drive = 'A');
std::string NotAMedium(const std::string& path, char drive = 'A');
std::string ImageRefused(const std::string& file, const std::string& why);
std::string RemovedFromAnotherDisk(const std::string& file);

// Every program: its texts could not be written.
inline const std::string kStandardOutputFull =
    "\nWrite error on standard output: No space left on device\n";

// morfex.
inline const std::string kMorfexBanner = "Morfex V1.0\n";

// zelbrin.
inline const std::string kZelbrinBanner =
    "\n Zelbrin v1.32 - splits files across diskettes and joins them\n";
inline const std::string kSplitDone = "\n All Done\n";
inline const std::string kJoinDone = "\n All done\n\n";
inline const std::string kEndOfInput = "\n No answer: end of input, quit\n";
std::string InsertDisk(int n);
std::string RetryOutputfile(const std::string& name);
std::string RetryOutput(const std::string& name);
std::string RetryInputfile(const std::string& name);
std::string ZelbrinWriteError(const std::string& name);
std::string ZelbrinRemoved(const std::string& name);
std::string ZelbrinNotAFile(const std::string& role, const std::string& name);

// trakkel-rescue without a terminal: a line per cylinder read (`cells`
// its two track sides), the picture of the disk's two heads, the summary
// of a disk read whole, and all three of a disk read whole from the start.
std::string CylinderLines(int first, int end, const std::string& cells = "..");
std::string Picture(const std::string& head0, const std::string& head1);
inline const std::string kAllRead = "\nRead 1,474,560 of 1,474,560 bytes: every sector.\nTime: T\n";
std::string WholeRead();

// The summary's lines of a disk the probe found no sector of: its six
// reads, one try each.
inline const std::string kProbedSectorsUnread =
    "  sector 0 (c00 h0 s01): 1 try\n"
    "  sector 1 (c00 h0 s02) to sector 17 (c00 h0 s18) (17 sectors): not tried\n"
    "  sector 18 (c00 h1 s01): 1 try\n"
    "  sector 19 (c00 h1 s02) to sector 1439 (c39 h1 s18) (1421 sectors): not tried\n"
    "  sector 1440 (c40 h0 s01): 1 try\n"
    "  sector 1441 (c40 h0 s02) to sector 1457 (c40 h0 s18) (17 sectors): not tried\n"
    "  sector 1458 (c40 h1 s01): 1 try\n"
    "  sector 1459 (c40 h1 s02) to sector 2843 (c78 h1 s18) (1385 sectors): not tried\n"
    "  sector 2844 (c79 h0 s01): 1 try\n"
    "  sector 2845 (c79 h0 s02) to sector 2861 (c79 h0 s18) (17 sectors): not tried\n"
    "  sector 2862 (c79 h1 s01): 1 try\n"
    "  sector 2863 (c79 h1 s02) to sector 2879 (c79 h1 s18) (17 sectors): not tried\n";

}  // namespace testing_support
