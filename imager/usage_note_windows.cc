#include "imager/usage_note.h"

namespace trakkel {

// Windows has no disk-parameter table a program could set: /f is accepted
// and does nothing, which the usage text owns up to.
std::string_view UsageNote() { return "         /f changes nothing on Windows\n"; }

}  // namespace trakkel
