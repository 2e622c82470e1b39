#pragma once
#include <memory>

#include "common/console.h"
#include "imager/copy_parts.h"

namespace trakkel {

// The interpreter of the copy step's commands: the program that COMSPEC
// names when it is set and not empty, as on DOS; otherwise our own on
// mtools for the copy drive (0 = A:, 1 = B:), on the image or device that
// TRAKKEL_DRIVE_A / TRAKKEL_DRIVE_B binds to it when set, else on the
// mtools drive letter.
std::unique_ptr<CommandInterpreter> MakeCommandInterpreter(int copydrive, common::Console& console);

}  // namespace trakkel
