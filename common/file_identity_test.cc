/*
 * Checks that a file's identity follows the file a name reaches and not the spelling of the name,
 * and that KeptFiles finds a kept file from such an identity. The path cases make real files,
 * links, device nodes and loop devices in a temporary directory and compare what IdentityOfPath
 * reads from them. The case with thousands of parts fills FileIdentity by hand instead, so inode
 * and device numbers can be chosen to collide. Where the system refuses mknod or a loop device,
 * the case skips.
 */
#include "common/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "common/split_names.h"
#include "tests/support/files.h"
#include "tests/support/loop_device.h"

namespace common {
namespace {

using testing_support::LoopDevice;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileIdentityTest, LinksAndOtherSpellingsAreTheSameFile) {
  TempDir dir;
  WriteFile(dir / "a", "x");
  WriteFile(dir / "b", "x");
  ASSERT_EQ(link((dir / "a").c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(symlink((dir / "a").c_str(), (dir / "soft").c_str()), 0);
  EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
  EXPECT_TRUE(SameFile(dir / "a", dir / "soft"));
  EXPECT_TRUE(SameFile(dir / "a", dir.path() + "/./a"));
  // Equal contents don't make one file: both hold "x" but have inodes of their own.
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
  EXPECT_FALSE(IdentityOfPath(dir / "missing"));
}

// Two nodes of one device are one device; the null device, which keeps
// nothing, is the same as nothing, itself included.
TEST(FileIdentityTest, DeviceNodesAreToldByTheirDeviceNumber) {
  TempDir dir;
  // The first mknod is also the probe for permission: once it has worked, a failure of the later
  // ones is a real failure and is asserted.
  if (mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
    GTEST_SKIP() << "mknod is not allowed here";
  }
  ASSERT_EQ(mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mknod((dir / "block").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
  ASSERT_EQ(mknod((dir / "block2").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
  ASSERT_EQ(mknod((dir / "other").c_str(), S_IFBLK | 0600, makedev(7, 201)), 0);
  EXPECT_TRUE(SameFile(dir / "zero", "/dev/zero"));
  EXPECT_FALSE(SameFile(dir / "zero", "/dev/null"));
  // IsNullDevice goes by the number 1:3 and not by the path, so a node made here counts as the
  // null device too.
  EXPECT_FALSE(SameFile(dir / "null", "/dev/null"));
  EXPECT_FALSE(SameFile("/dev/null", "/dev/null"));
  EXPECT_TRUE(SameFile(dir / "block", dir / "block2"));
  EXPECT_FALSE(SameFile(dir / "block", dir / "other"));
  // A block and a character device of the same numbers are two devices.
  ASSERT_EQ(mknod((dir / "char").c_str(), S_IFCHR | 0600, makedev(7, 200)), 0);
  EXPECT_FALSE(SameFile(dir / "block", dir / "char"));
}

TEST(FileIdentityTest, ALoopDeviceIsTheFileBehindIt) {
  TempDir dir;
  WriteFile(dir / "back.img", std::string(1474560, 'b'));
  WriteFile(dir / "other.img", std::string(1474560, 'o'));
  ASSERT_EQ(link((dir / "back.img").c_str(), (dir / "hard").c_str()), 0);
  // Both loop devices are declared after `dir` and so are destroyed before the directory that
  // holds their backing file.
  const LoopDevice loop(dir / "back.img");
  if (loop.device().empty()) GTEST_SKIP() << "losetup is not available or has no loop device here";
  const LoopDevice second(dir / "back.img");
  const std::optional<FileIdentity> device = IdentityOfPath(loop.device());
  ASSERT_TRUE(device);
  // The identity keeps its block type and gains the backing file beside it, so it can match a
  // regular file and still be told as a device.
  EXPECT_TRUE(device->backed);
  EXPECT_TRUE(IsBlockDevice(*device));
  EXPECT_TRUE(SameFile(loop.device(), dir / "back.img"));
  EXPECT_TRUE(SameFile(dir / "hard", loop.device()));
  EXPECT_FALSE(SameFile(loop.device(), dir / "other.img"));
  if (!second.device().empty()) {
    EXPECT_TRUE(SameFile(loop.device(), second.device()));
  }
}

TEST(FileIdentityTest, KindsOfFiles) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  // Dereferences without a check, so it may only be given paths that exist; the missing name below
  // goes through NamesSpecialFile, which answers false when stat fails.
  const auto of = [](const std::string& path) { return *IdentityOfPath(path); };
  EXPECT_TRUE(IsWritableKind(of(dir / "file")));
  EXPECT_TRUE(IsWritableKind(of("/dev/null")));
  EXPECT_FALSE(IsWritableKind(of(dir / "fifo")));
  EXPECT_FALSE(IsWritableKind(of(dir.path())));
  EXPECT_TRUE(NamesSpecialFile(dir / "fifo"));
  EXPECT_TRUE(NamesSpecialFile("/dev/zero"));
  EXPECT_FALSE(NamesSpecialFile(dir / "file"));
  EXPECT_FALSE(NamesSpecialFile(dir.path()));
  EXPECT_FALSE(NamesSpecialFile(dir / "missing"));
}

TEST(FileIdentityTest, KeptFilesTellWhatAFileIs) {
  TempDir dir;
  WriteFile(dir / "in", "x");
  WriteFile(dir / "out", "y");
  // The relative target is resolved from the link's own folder, so the working directory doesn't
  // matter.
  ASSERT_EQ(symlink("in", (dir / "link").c_str()), 0);
  KeptFiles kept;
  kept.AddPath(Kept::kInput, "in", dir / "in");
  kept.AddPath(Kept::kDrive, "A", dir / "missing");
  kept.AddStandardStreams();
  EXPECT_EQ(kept.All().size(), 3u);
  const KeptFile* found = kept.Find(*IdentityOfPath(dir / "link"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->kind, Kept::kInput);
  // The name is the one given to AddPath, not the link the file was looked up by.
  EXPECT_EQ(found->name, "in");
  EXPECT_EQ(kept.Find(*IdentityOfPath(dir / "out")), nullptr);
}

// Parts kept as members of a set: found by their inode among thousands,
// named again, first come first found among all kept files; a loop device
// over a part is the part; the null device is nothing kept; a part of a
// second set is kept whole.
TEST(FileIdentityTest, KeptPartsAreFoundAmongManyAndInTheOrderAdded) {
  const auto regular = [](dev_t device, ino_t inode) {
    FileIdentity file;
    file.device = device;
    file.inode = inode;
    file.type = S_IFREG;
    return file;
  };
  KeptFiles kept;
  kept.Add(Kept::kInput, "source", regular(1, 7));
  // Part `index` gets inode 1000 + index on device 1, so the set covers inodes 1000 to 5999
  // without a gap.
  for (int index = 0; index < 5000; ++index) {
    kept.AddMember(Kept::kOutput, "dir/SET", index, regular(1, 1000 + index));
  }
  // Inode 1003 is already part 3, added earlier; the lookup of index 3 below must still give the
  // part.
  kept.Add(Kept::kStandardOutput, "standard output", regular(1, 1003));
  // The reverse collision: inode 7 was kept first as the source, so this later part must not take
  // its place.
  kept.AddMember(Kept::kOutput, "dir/SET", 5000, regular(1, 7));
  kept.AddMember(Kept::kInput, "OTHER", 1, regular(2, 5));
  EXPECT_EQ(kept.All().size(), 3u) << "the source, standard output, the other set's part";

  // The indexes lie on both sides of each change in the number of digits, and 3 is the one shared
  // with standard output.
  for (const int index : {0, 1, 3, 9, 10, 99, 100, 4999}) {
    const KeptFile* found = kept.Find(regular(1, 1000 + index));
    ASSERT_NE(found, nullptr) << index;
    EXPECT_EQ(found->kind, Kept::kOutput);
    EXPECT_EQ(found->name, MemberName("dir/SET", index));
  }
  EXPECT_EQ(kept.Find(regular(1, 7))->name, "source");
  EXPECT_EQ(kept.Find(regular(2, 5))->name, "OTHER.Z01");
  // Its own device and inode are not set, so only the backing file can match: inode 1042 is 1000 +
  // 42, hence part 42.
  FileIdentity loop;
  loop.type = S_IFBLK;
  loop.rdev = makedev(7, 0);
  loop.backed = true;
  loop.backing_device = 1;
  loop.backing_inode = 1042;
  EXPECT_EQ(kept.Find(loop)->name, "dir/SET.Z42");
  // Starts as the exact identity of part 0, so a lookup by device and inode alone would wrongly
  // find that part.
  FileIdentity null = regular(1, 1000);
  null.type = S_IFCHR;
  null.rdev = makedev(1, 3);
  EXPECT_EQ(kept.Find(null), nullptr);
  // Just below the first part's inode; the next check has a part's inode but another device.
  EXPECT_EQ(kept.Find(regular(1, 999)), nullptr);
  EXPECT_EQ(kept.Find(regular(3, 1000)), nullptr);
}

}  // namespace
}  // namespace common
