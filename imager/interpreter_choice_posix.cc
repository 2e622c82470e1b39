/*
 * Chooses who carries out the copy commands: the program in COMSPEC first, otherwise mtools on the
 * copy drive.
 */
#include "imager/interpreter_choice.h"

#include <cstdlib>
#include <string>

#include "imager/comspec_interpreter.h"
#include "imager/mtools_interpreter.h"

namespace trakkel {

std::unique_ptr<CommandInterpreter> MakeCommandInterpreter(int copydrive,
                                                           common::Console& console) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) {
    return std::make_unique<ComspecInterpreter>(comspec, console);
  }
  const char* bound = std::getenv(copydrive == 1 ? "TRAKKEL_DRIVE_B" : "TRAKKEL_DRIVE_A");
  // A std::string can't be built from null, so an unbound drive passes "", which makes the
  // interpreter address "a:/" or "b:/".
  return std::make_unique<MtoolsInterpreter>(copydrive == 1 ? 'B' : 'A', bound ? bound : "",
                                             console);
}

}  // namespace trakkel
