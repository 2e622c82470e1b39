#include "imager/copy_parts.h"

#include <utility>

#include "common/split_names.h"
#include "imager/member_names.h"
#include "imager/texts.h"

namespace trakkel {
namespace {

DosCommand EraseCommand(char letter) {
  DosCommand command;
  command.kind = DosCommand::Kind::kErase;
  command.text = std::string("del ") + letter + ":*.*";
  command.drive_letter = letter;
  return command;
}

// The info file goes without switches; each part with "/b" (byte for byte)
// and, when verifying, "/v" before it.
DosCommand CopyCommand(const std::string& file, char letter, bool part, bool verify) {
  DosCommand command;
  command.kind = DosCommand::Kind::kCopy;
  command.text = "copy " + file + " " + letter + ":";
  if (part) command.text += verify ? " /v /b" : "   /b";
  command.file = file;
  command.drive_letter = letter;
  command.verify = part && verify;
  return command;
}

// One step of the copy: its message, then its command.
bool Announce(common::Console& console, CommandInterpreter& interpreter, const char* message,
              const DosCommand& command) {
  console.Write(message);
  console.Flush();
  return interpreter.Run(command);
}

// The end of the input at a prompt: nothing more is erased or copied, and
// every file from diskette `from` on joins the ones that failed.
std::vector<std::string> Stopped(Settings& settings, common::Console& console, int from,
                                 std::vector<std::string> failed) {
  console.Write(kCopyingStopped);
  if (from == 0 && settings.nod > 1) {
    failed.push_back(Makefilename(settings, settings.destfile, common::kInfoFileIndex));
  }
  for (int i = from; i <= settings.diskcount; ++i) {
    failed.push_back(Makefilename(settings, settings.destfile, i));
  }
  return failed;
}

}  // namespace

common::Outcome CheckCopyNames(const std::vector<std::string>& files,
                               const CommandInterpreter& interpreter) {
  for (const std::string& file : files) {
    const std::string problem = interpreter.NameProblem(file);
    if (problem.empty()) continue;
    // The members share one base name: the first one told is enough.
    return common::Outcome::Failed(Formatted(kImageNameRefused, file.c_str(), problem.c_str()));
  }
  return common::Outcome::Done();
}

std::vector<std::string> CopyParts(Settings& settings, common::Console& console,
                                   CommandInterpreter& interpreter) {
  const char letter = settings.copydrive == 1 ? 'B' : 'A';
  if (settings.drive == settings.copydrive) {
    // The diskette that was read is still in the copy drive.
    console.Printf(kEjectDisk, letter);
  } else {
    console.Write(kInsertDestinationDisk);
  }
  std::vector<std::string> failed;
  if (!console.WaitChar()) return Stopped(settings, console, 0, std::move(failed));
  for (int i = 0; i <= settings.diskcount; ++i) {
    if (settings.erasemode == 1 || (settings.erasemode == 2 && i != settings.diskcount)) {
      // A failed erase is told by the interpreter; the file may still land.
      Announce(console, interpreter, kErasing, EraseCommand(letter));
    }
    // An image of one part has no info file: every member name is the
    // image's own, which the part copy below puts on the diskette.
    if (i == 0 && settings.nod > 1) {
      const std::string info = Makefilename(settings, settings.destfile, common::kInfoFileIndex);
      if (!Announce(console, interpreter, kCopyingInfoFile,
                    CopyCommand(info, letter, false, false))) {
        failed.push_back(info);
      }
    }
    const std::string part = Makefilename(settings, settings.destfile, i);
    if (!Announce(console, interpreter,
                  settings.vcopydisk ? kCopyingWithVerify : kCopyingWithoutVerify,
                  CopyCommand(part, letter, true, settings.vcopydisk))) {
      failed.push_back(part);
    }
    if (i != settings.diskcount) {
      console.Write(kInsertNextDisk);
      if (!console.WaitChar()) return Stopped(settings, console, i + 1, std::move(failed));
    }
  }
  return failed;
}

}  // namespace trakkel
