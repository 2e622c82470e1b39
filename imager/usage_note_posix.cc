#include "imager/usage_note.h"

namespace trakkel {

// The floppy driver's parameter table is there for /f to set.
std::string_view UsageNote() { return {}; }

}  // namespace trakkel
