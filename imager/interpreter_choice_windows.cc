// The copy step's interpreter on Windows: the program that COMSPEC names,
// cmd.exe on every Windows; there is no mtools to fall back on.
#include <cstdlib>
#include <string>

#include "imager/comspec_interpreter.h"
#include "imager/interpreter_choice.h"

namespace trakkel {
namespace {

// cmd.exe reads & | < > ^ % and " in a command line as more than a name
// (a second command, a redirection, an escape, a variable, a quote), and
// copy takes a blank as the end of a name ("copy my disks\D.CHK B:" is a
// syntax error): a file holding one is refused before the copy step, so
// no command line ever means anything but its copy or del.
class CmdExeInterpreter : public ComspecInterpreter {
 public:
  using ComspecInterpreter::ComspecInterpreter;

  std::string NameProblem(const std::string& file) const override {
    if (file.find_first_of("&|<>^%\" \t") != std::string::npos) {
      return "can't be handed to the command interpreter (one of &|<>^%\" or a blank)";
    }
    return "";
  }
};

}  // namespace

std::unique_ptr<CommandInterpreter> MakeCommandInterpreter(int, common::Console& console) {
  const char* comspec = std::getenv("COMSPEC");
  return std::make_unique<CmdExeInterpreter>(comspec && *comspec ? comspec : "cmd.exe", console);
}

}  // namespace trakkel
