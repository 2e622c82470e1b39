#include "imager/copy_parts.h"

namespace trakkel {

std::vector<std::string> CopyParts(Settings&, common::Console& console, CommandInterpreter&) {
  console.Write("\nThe copy step is not built yet.\n");
  return {"(copy step not built)"};
}

}  // namespace trakkel
