/*
 * Scans a name from its end and cuts it in place at the first dot that qualifies.
 */
#include "common/extension_cut.h"

namespace common {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

void CutExtension(std::string& name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (IsSeparator(c)) return;
    if (c != '.' || i == 0) continue;
    const char before = name[i - 1];
    // "a..b" passes over its second dot and is cut at the first.
    if (before == '.' || IsSeparator(before)) continue;
    name.resize(i);
    return;
  }
}

}  // namespace common
