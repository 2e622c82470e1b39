// Which file a name reaches on Windows, where stat knows no inode: the
// identity comes from the volume's serial number and the file's index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/file_identity.h"
#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The last spelling differs in case as well as in slashes; the file index is the same because the
// name lookup ignores case.
TEST(FileIdentityWindowsTest, LinksAndOtherSpellingsAreTheSameFile) {
  TempDir dir;
  WriteFile(dir / "a", "x");
  WriteFile(dir / "b", "x");
  ASSERT_EQ(link((dir / "a").c_str(), (dir / "hard").c_str()), 0);
  EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
  EXPECT_TRUE(SameFile(dir / "a", dir.path() + "\\a"));
  EXPECT_TRUE(SameFile(dir / "a", dir.path() + "/./A"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
  EXPECT_FALSE(IdentityOfPath(dir / "missing"));
}

TEST(FileIdentityWindowsTest, AnOpenFileIsTheFileOfItsName) {
  TempDir dir;
  WriteFile(dir / "a", "x");
  WriteFile(dir / "b", "x");
  std::FILE* open = std::fopen((dir / "a").c_str(), "rb");
  ASSERT_NE(open, nullptr);
  // Goes from the descriptor to its system handle, while IdentityOfPath opens a handle of its own;
  // both must read the same volume serial number and file index. The file is still open then,
  // which works because IdentityOfPath asks for no access and shares everything.
  const std::optional<FileIdentity> by_descriptor = IdentityOfDescriptor(fileno(open));
  ASSERT_TRUE(by_descriptor);
  EXPECT_TRUE(IsRegularFile(*by_descriptor));
  EXPECT_TRUE(SameFile(*by_descriptor, *IdentityOfPath(dir / "a")));
  EXPECT_FALSE(SameFile(*by_descriptor, *IdentityOfPath(dir / "b")));
  std::fclose(open);
}

TEST(FileIdentityWindowsTest, TheNullDeviceAndFoldersAreToldApart) {
  TempDir dir;
  const std::optional<FileIdentity> null = IdentityOfPath("NUL");
  ASSERT_TRUE(null);
  EXPECT_TRUE(IsNullDevice(*null));
  // Both names open well; they differ because what keeps nothing is never the same as anything.
  EXPECT_FALSE(SameFile("NUL", "NUL"));
  EXPECT_TRUE(IsWritableKind(*null));
  // A folder can be opened here only because IdentityOfPath passes the backup flag.
  const std::optional<FileIdentity> folder = IdentityOfPath(dir.path());
  ASSERT_TRUE(folder);
  EXPECT_FALSE(IsRegularFile(*folder));
  EXPECT_FALSE(IsSpecialFile(*folder));
}

TEST(FileIdentityWindowsTest, KeptFilesFindAHardLinkOfAPart) {
  TempDir dir;
  WriteFile(dir / "X.Z01", "part");
  ASSERT_EQ(link((dir / "X.Z01").c_str(), (dir / "other").c_str()), 0);
  KeptFiles kept;
  kept.AddMemberPath(Kept::kOutput, "X", 1, dir / "X.Z01");
  const KeptFile* found = kept.Find(*IdentityOfPath(dir / "other"));
  ASSERT_NE(found, nullptr);
  // The kept path had a folder in front; the name found has none, since it comes from the set "X"
  // and index 1.
  EXPECT_EQ(found->name, "X.Z01");
  // The same bytes as the part, but a file index of its own.
  WriteFile(dir / "unrelated", "part");
  EXPECT_EQ(kept.Find(*IdentityOfPath(dir / "unrelated")), nullptr);
}

}  // namespace
}  // namespace common
