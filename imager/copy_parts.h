#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "common/outcome.h"
#include "imager/settings.h"

namespace trakkel {

// One command of the copy step: the DOS command line handed to a command
// interpreter, and what it asks for, so that an interpreter of our own
// carries it out without parsing the text again.
struct DosCommand {
  enum class Kind { kErase, kCopy };
  Kind kind = Kind::kCopy;
  std::string text;         // "del A:*.*", "copy DISK.CHK A:", "copy DISK.Z01 A:   /b"
  std::string file;         // kCopy: the file to copy
  char drive_letter = 'A';  // the copy drive
  bool verify = false;      // "/v": read the copy back and compare
};

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs one command to its end; false when it failed (reported already).
  virtual bool Run(const DosCommand& command) = 0;
  // Why `file` could not reach the diskette under its own name, as the end
  // of "Image file NAME ..." (empty: it can). A DOS interpreter judges the
  // names it is given itself.
  virtual std::string NameProblem(const std::string& file) const {
    static_cast<void>(file);
    return "";
  }
};

// Before a read with /c: a file of the read that the copy step could not
// put on a diskette under its own name ends the run, the first one named.
common::Outcome CheckCopyNames(const std::vector<std::string>& files,
                               const CommandInterpreter& interpreter);

// The copy step after a complete read with /c: the info file and part 0 on
// the first diskette, every later part on a diskette of its own, with the
// prompts between. A prompt that meets the end of the input ends the step
// at once: nobody is there to change the diskette, and going on would put
// the next part over the last. Returns the names of the files that did not
// reach a diskette (empty when every copy succeeded).
std::vector<std::string> CopyParts(Settings& settings, common::Console& console,
                                   CommandInterpreter& interpreter);

}  // namespace trakkel
