#pragma once
#include <string>
#include <vector>

#include "common/console.h"
#include "imager/copy_parts.h"

namespace trakkel {

// Carries out the copy step's two DOS commands on a FAT diskette with
// mtools, where no DOS command interpreter exists:
// - erase ("del X:*.*"): every file in the diskette's root directory is
//   deleted (directories and hidden files stay, as with DOS); a diskette
//   without files is left as it is;
// - copy ("copy NAME X: ..."): the file goes into the root under the last
//   component of its name, overwriting a file of that name, and must then
//   be listed there under that name; with verify ("/v") the copy is read
//   back by that name and compared byte for byte.
// A diskette image without write permission bits is write-protected for
// everyone (mtools would write it for root): erase and copy fail on it
// without a tool being started.
// The tools get their arguments as a vector (no shell), every file of ours
// as a path no tool can take for an option, every name on the diskette with
// mtools' wildcards escaped, and their standard input from /dev/null, so
// they never ask a question or take the Return meant for the next prompt;
// their own diagnostics go to standard error.
// A failed command is told in one line on the console:
//   "\nWrite protect error writing drive B\n"
//   "\nCan't erase the disk in drive B:\n"
//   "\nCan't copy NAME to B:\n"
//   "\nCan't copy NAME to B:, a directory of that name is in the way\n"
//   "\nCopied NAME, but drive B: does not list it under that name\n"
//   "\nCan't read NAME back from B:\n"      (verify: the copy can't be read)
//   "\nVerify failed: NAME differs on B:\n"  (verify: the bytes differ)
//   "\nmtools is not installed (can't run TOOL)\n"
//   "\nCan't run TOOL: REASON\n"
class MtoolsInterpreter : public CommandInterpreter {
 public:
  // `image`: the image file or device that is the diskette in the drive
  // (mtools' "-i PATH" and drive "::"); empty: the mtools drive letter
  // itself (a:, b:), as the user's mtools configuration binds it.
  MtoolsInterpreter(char drive_letter, std::string image, common::Console& console);

  bool Run(const DosCommand& command) override;
  // A name holds only what a FAT directory keeps as written whatever the
  // locale: printable ASCII without "*:<>?\|. (Names longer than 8.3
  // become long names, which mtools finds again by the name.)
  std::string NameProblem(const std::string& file) const override;

 private:
  enum class Outcome { kOk, kFailed, kReported };

  bool WriteProtected() const;
  bool Erase();
  bool Copy(const DosCommand& command);
  // Reads the copy of `file` back by the mtools path `on_disk` and compares.
  bool Verify(const std::string& file, const std::string& on_disk);
  // The lines of "mdir -b" for the root: full mtools paths, directories
  // ending in "/".
  Outcome ListRoot(std::vector<std::string>& entries);

  // The tool's argument vector: the tool, the image option when bound,
  // then `rest`.
  std::vector<std::string> Tool(const std::string& tool, std::vector<std::string> rest) const;
  // Runs a tool to its end, its output to `stdout_fd` (-1: the console's).
  // kReported when it could not be started (the message printed).
  Outcome RunTool(const std::vector<std::string>& argv, int stdout_fd = -1);
  // Runs a tool and collects its standard output into `output`.
  Outcome RunToolCollecting(const std::vector<std::string>& argv, std::string& output);
  Outcome Start(const std::vector<std::string>& argv, int stdout_fd, pid_t& pid);

  char drive_letter_;
  std::string image_;
  std::string root_;  // the diskette's root directory in mtools' terms: "::/" or "b:/"
  common::Console& console_;
};

}  // namespace trakkel
