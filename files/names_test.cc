/*
 * Checks the name mapping three ways: by fixed examples, by trying all two-byte names for
 * collisions, and by cutting a long name.
 */
#include "files/names.h"

#include <gtest/gtest.h>

#include <set>

namespace files {
namespace {

// Near misses stand beside the escaped cases: "..x" and "COMPUTER" must come through unchanged.
TEST(HostName, EscapesWhatSomeSystemCannotHold) {
  const struct {
    std::string mac;
    std::string host;
  } cases[] = {
      {"Read Me", "Read Me"},
      {"Icon\r", "Icon%0D"},
      {"a/b:c", "a%2Fb%3Ac"},
      {"Abaton Interfax 24/96", "Abaton Interfax 24%2F96"},
      {"100%", "100%25"},
      {"trailing. ", "trailing.%20"},
      {"end.", "end%2E"},
      {"._Sidecar", "%2E_Sidecar"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"..x", "..x"},
      {"CON", "%43ON"},
      {"con.txt", "%63on.txt"},
      {"COM1", "%43OM1"},
      {"COMPUTER", "COMPUTER"},
      {"<a|b>?*\"\\", "%3Ca%7Cb%3E%3F%2A%22%5C"},
      {"Caf\x8E", "Caf\xC3\xA9"},
      {"\x7F", "%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostName(c.mac), c.host) << c.mac;
}

// insert reports false for a host name already seen. All 65536 pairs stay far below the length
// limit, so no hash takes part.
TEST(HostName, NoTwoSingleBytesOrPairsMapAlike) {
  std::set<std::string> seen;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string name = {static_cast<char>(a), static_cast<char>(b)};
      EXPECT_TRUE(seen.insert(HostName(name)).second) << a << " " << b;
    }
  }
}

TEST(HostName, ALongNameIsCutBetweenCharactersWithAHash) {
  const std::string name(100, '\x8E');  // e-acute: two bytes each
  const std::string host = HostName(name, 31);
  // The 9-byte tail leaves 22 of the 31 bytes, room for 11 whole characters; an odd remainder
  // would mean one was split.
  EXPECT_LE(host.size(), 31u);
  EXPECT_EQ(host.substr(host.size() - 9, 1), "~");
  EXPECT_EQ(host.substr(0, 2), "\xC3\xA9");
  EXPECT_EQ((host.size() - 9) % 2, 0u);
  EXPECT_NE(HostName(name + "x", 31), host);
}

}  // namespace
}  // namespace files
