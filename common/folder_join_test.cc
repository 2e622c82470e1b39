/*
 * Checks JoinFolder and its counterparts FileNameStart and FolderOfPath against tables of paths
 * and expected results. Each table has rows for both systems, then rows chosen by _WIN32, since
 * the same text can split differently: "C:" is a drive on Windows and a plain folder name
 * elsewhere. The tests work on text alone and need no files.
 */
#include "common/folder_join.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/file_name.h"

namespace common {
namespace {

struct JoinCase {
  std::string folder;
  std::string name;
  std::string joined;
};

TEST(JoinFolderTest, PutsTheSystemsSeparatorBetweenFolderAndName) {
  // An empty name still gets its separator, so "a/b" becomes "a/b/". "1:" is no drive even on
  // Windows, as a drive needs a letter.
  const JoinCase cases[] = {
      {"", "Disk", "Disk"},
      {"/", "Disk", "/Disk"},
      {"out/", "Disk", "out/Disk"},
#ifdef _WIN32
      {"out", "Über Disk", "out\\Über Disk"},
      {"a/b", "", "a/b\\"},
      {"C:\\dir with blanks\\out dir", "Über Disk", "C:\\dir with blanks\\out dir\\Über Disk"},
      {"out2\\", "Disk", "out2\\Disk"},
      {"C:", "Dots-2", "C:Dots-2"},
      {"c:", "Disk", "c:Disk"},
      {"C:\\", "Disk", "C:\\Disk"},
      {"C:/", "Disk", "C:/Disk"},
      {"box", "Games.img", "box\\Games.img"},
      {"\\\\server\\share", "Disk", "\\\\server\\share\\Disk"},
      {"1:", "Disk", "1:\\Disk"},
#else
      {"out", "Über Disk", "out/Über Disk"},
      {"a/b", "", "a/b/"},
      {"out\\", "Disk", "out\\/Disk"},
      {"C:", "Disk", "C:/Disk"},
      {"box", "Games.img", "box/Games.img"},
#endif
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinFolder(c.folder, c.name), c.joined) << '"' << c.folder << "\" + " << c.name;
  }
}

struct NameStartCase {
  std::string path;
  std::size_t start;
};

// What JoinFolder joins, FileNameStart takes apart again.
TEST(JoinFolderTest, FileNameStartFindsTheNameAfterTheFolder) {
  // Starts are byte offsets: in "a//b" the last slash is at 2, so the name starts at 3.
  const NameStartCase cases[] = {
      {"Games.img", 0},
      {"/Games.img", 1},
      {"box/Games.img", 4},
      {"a//b", 3},
#ifdef _WIN32
      {"C:\\dir with blanks\\my box\\Über Disk.img", 26},
      {"box\\sub/Games.img", 8},
      {"C:Games.img", 2},
      {"C:\\Games.img", 3},
#else
      {"box\\Games.img", 0}, {"C:Games.img", 0},
#endif
  };
  for (const NameStartCase& c : cases) EXPECT_EQ(FileNameStart(c.path), c.start) << c.path;
}

// The folder an image is in, where its report and files go: a root and a
// drive stay whole, a folder loses its last separator.
TEST(JoinFolderTest, FolderOfPathKeepsRootsAndDrives) {
  // For "a:/Games.img" the name starts at 3; POSIX drops the slash and gives "a:", while Windows
  // keeps "a:/", the drive's root.
  const std::pair<std::string, std::string> cases[] = {
      {"Games.img", ""},        {"/Games.img", "/"},
      {"box/Games.img", "box"},
#ifdef _WIN32
      {"a:/Games.img", "a:/"},  {"C:\\Games.img", "C:\\"},
      {"C:Games.img", "C:"},    {"C:\\my box\\Games.img", "C:\\my box"},
#else
      {"a:/Games.img", "a:"},
#endif
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOfPath(path), folder) << path;
}

}  // namespace
}  // namespace common
