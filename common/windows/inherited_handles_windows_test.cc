#include <gtest/gtest.h>

#include <vector>

#include "common/windows/inherited_handles.h"

namespace common {
namespace {

struct Event {
  Event() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
  }
  ~Event() { ::CloseHandle(handle); }
  HANDLE handle;
};

// A standard handle may be missing (NULL, INVALID_HANDLE_VALUE) or be the
// same as another (output and error on one pipe): a list refuses both.
TEST(InheritedHandlesTest, AbsentAndRepeatedHandlesAreLeftOut) {
  const Event a, b;
  const struct {
    HANDLE given[3];  // as a child's input, output and error
    std::vector<HANDLE> listed;
  } cases[] = {
      {{a.handle, b.handle, nullptr}, {a.handle, b.handle}},
      {{nullptr, a.handle, INVALID_HANDLE_VALUE}, {a.handle}},
      {{b.handle, a.handle, b.handle}, {b.handle, a.handle}},
      {{nullptr, INVALID_HANDLE_VALUE, nullptr}, {}},
  };
  for (const auto& c : cases) {
    const InheritedHandles inherited{c.given[0], c.given[1], c.given[2]};
    EXPECT_EQ(inherited.error(), 0u);
    EXPECT_EQ(inherited.handles(), c.listed);
    EXPECT_EQ(inherited.inherit(), c.listed.empty() ? FALSE : TRUE);
    EXPECT_EQ(inherited.attributes() == nullptr, c.listed.empty());
  }
}

}  // namespace
}  // namespace common
