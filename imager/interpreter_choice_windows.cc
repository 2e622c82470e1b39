// The copy step's interpreter on Windows: the program that COMSPEC names,
// cmd.exe on every Windows; there is no mtools to fall back on.
#include <cstdlib>
#include <string>

#include "imager/comspec_interpreter.h"
#include "imager/interpreter_choice.h"

namespace trakkel {

std::unique_ptr<CommandInterpreter> MakeCommandInterpreter(int, common::Console& console) {
  const char* comspec = std::getenv("COMSPEC");
  return std::make_unique<ComspecInterpreter>(comspec && *comspec ? comspec : "cmd.exe", console);
}

}  // namespace trakkel
