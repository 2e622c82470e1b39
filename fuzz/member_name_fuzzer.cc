// Any file argument and any member index: the extension cut and the member
// names of both programs. The first two bytes are the index (16 bits,
// signed, like the part numbers); the rest is the argument.
#include <string>

#include "common/extension_cut.h"
#include "common/split_names.h"
#include "fuzz/fuzz_input.h"
#include "imager/member_names.h"
#include "splitter/settings.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// A dot that would cut: not the first character of its component, and not
// after another dot.
bool CutsAt(const std::string& text, std::size_t at, std::size_t component_start) {
  return text[at] == '.' && at > component_start && text[at - 1] != '.';
}

// The cut only ever drops an extension of the last path component, at the
// last dot that cuts, and everything after it, which holds no separator.
void CheckCut(const std::string& argument, const std::string& base) {
  fuzz::Check(argument.compare(0, base.size(), base) == 0, "the base is not a prefix", argument);
  const std::size_t separator = argument.find_last_of("/\\:");
  const std::size_t component = separator == std::string::npos ? 0 : separator + 1;
  // Only the last dot that cuts does: none behind it, none at all when the
  // argument stays whole.
  const bool cut = base.size() < argument.size();
  for (std::size_t at = cut ? base.size() + 1 : component; at < argument.size(); ++at) {
    fuzz::Check(!CutsAt(argument, at, component), "an extension was left on", argument);
  }
  if (!cut) return;
  const std::string dropped = argument.substr(base.size());
  fuzz::Check(dropped[0] == '.', "the cut is not at a dot", argument);
  fuzz::Check(dropped.find_first_of("/\\:") == std::string::npos, "the cut crossed a separator",
              argument);
  fuzz::Check(!base.empty() && base.back() != '.' && !IsSeparator(base.back()),
              "the cut took a leading or doubled dot", argument);
}

// The extension of member `index`, by the table of the split-set names.
std::string ExpectedExtension(int index) {
  if (index == common::kInfoFileIndex) return ".CHK";
  if (index == 0) return ".ZLB";
  if (index < 10) return ".Z0" + std::to_string(index);
  if (index < 100) return ".Z" + std::to_string(index);
  return "." + std::to_string(index);
}

void CheckMemberName(const std::string& base, int index, const std::string& name) {
  fuzz::Check(name.compare(0, base.size(), base) == 0,
              "the member name does not start with the base", name);
  // Callers only name the info file and parts 0 to kMaxParts - 1.
  if (index >= common::kInfoFileIndex) {
    fuzz::Check(name.substr(base.size()) == ExpectedExtension(index), "wrong member extension",
                name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::AsText(data, size);
  const int index = fuzz::TakeInt16(rest);
  const std::string argument(rest);

  std::string base = argument;
  common::CutExtension(base);
  CheckCut(argument, base);

  const std::string name = common::MemberName(base, index);
  CheckMemberName(base, index, name);

  // The splitter's copy, also when the base is a view of its own buffer.
  splitter::Settings split_settings;
  fuzz::Check(splitter::Makefilename(split_settings, base, index) == name, "zelbrin name differs",
              name);
  split_settings.varipath = base;
  fuzz::Check(splitter::Makefilename(split_settings, split_settings.varipath, index) == name,
              "zelbrin name from its own buffer differs", name);

  // The imager's copy: while the image is one part, every index names the
  // image file itself, and its buffer is left as it was.
  trakkel::Settings image_settings;
  image_settings.nod = 1;
  image_settings.varipath = base + ".RAW";
  fuzz::Check(trakkel::Makefilename(image_settings, base, index) == base + ".RAW",
              "a one-part image got a member name", name);
  fuzz::Check(image_settings.varipath == base + ".RAW", "a one-part image changed varipath", name);
  image_settings.nod = 3;
  fuzz::Check(trakkel::Makefilename(image_settings, base, index) == name, "trakkel name differs",
              name);
  return 0;
}
