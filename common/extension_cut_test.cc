#include "common/extension_cut.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(CutExtensionTest, DropsTheExtensionOfTheLastComponentOnly) {
  const struct {
    const char* argument;
    const char* base;
  } cases[] = {
      {"DISK.IMG", "DISK"},
      {"ONE.TWO.IMG", "ONE.TWO"},
      {"DISK", "DISK"},
      {"DISK.", "DISK"},
      {"..\\DISK.IMG", "..\\DISK"},
      {"B:Scolor", "B:Scolor"},
      {"B:Scolor.GIF", "B:Scolor"},
      {"C:\\IMG\\DISK", "C:\\IMG\\DISK"},
      {"A:\\IMG\\DISK.Z02", "A:\\IMG\\DISK"},
      // A dot in a directory name never cuts.
      {"C:\\MY.DIR\\DISK", "C:\\MY.DIR\\DISK"},
      {"B:DIR.X/NAME", "B:DIR.X/NAME"},
      {"~/.cache/disk", "~/.cache/disk"},
      {"/home/me/disks.d/old.raw", "/home/me/disks.d/old"},
      // A dot that starts the component, or follows a dot, is passed over.
      {".\\DISK", ".\\DISK"},
      {"..\\DISK", "..\\DISK"},
      {".hidden", ".hidden"},
      {"dir/.hidden", "dir/.hidden"},
      {"A:.x", "A:.x"},
      {"../disk", "../disk"},
      {"a..b", "a"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string name = c.argument;
    CutExtension(name);
    EXPECT_EQ(name, c.base) << "argument " << c.argument;
  }
}

}  // namespace
}  // namespace common
