#include "splitter/settings.h"

#include "common/split_names.h"

namespace splitter {

const std::string& Makefilename(Settings& settings, std::string_view a, int b) {
  // Built apart first: `a` may be a view of varipath itself.
  std::string name = common::MemberName(a, b);
  settings.varipath = std::move(name);
  return settings.varipath;
}

bool AllocateBuffer(Settings& settings) {
  settings.buffer.reset();
  if (settings.buffersize <= 0) return false;
  // Page aligned: block transfers to and from the page cache run faster.
  constexpr std::size_t kPage = kBlockAlignment;
  const std::size_t size =
      (static_cast<std::size_t>(settings.buffersize) + kPage - 1) / kPage * kPage;
  settings.buffer.reset(
      static_cast<char*>(::operator new (size, std::align_val_t{kPage}, std::nothrow)));
  return settings.buffer != nullptr;
}

}  // namespace splitter
