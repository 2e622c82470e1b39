// Names outside the ANSI code page on Windows: the programs hold them in
// UTF-8, and every path call must reach the file of that name (the C
// runtime's own calls would turn "日本" into "??").
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "common/file_identity.h"
#include "common/file_io.h"
#include "common/replace_file.h"
#include "common/windows/wide_text.h"
#include "tests/support/files.h"

namespace common {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Latin (in most ANSI code pages), Japanese (in none of the Western ones)
// and Mac names made of Mac Roman's letters (√ ∆ π Ω, the Apple sign).
const char* const kNames[] = {"Caf\u00e9", "\u65e5\u672c", "\u221a Notes \u2206\u03c0",
                              "\u03a9 \uf8ff Disk"};

std::set<std::string> Listing(const std::string& path) {
  std::set<std::string> names;
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = ::readdir(folder)) names.insert(entry->d_name);
  ::closedir(folder);
  return names;
}

// The name as the file system holds it, asked with the wide call.
bool WideNameExists(const std::string& path) {
  return ::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WideNamesTest, FilesAreMadeReadRenamedListedAndRemovedByTheirNames) {
  for (const std::string name : kNames) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string folder = dir / (name + " folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_TRUE(WideNameExists(folder));
    const std::string path = folder + "/" + name;

    OutputFile out;
    ASSERT_EQ(out.Create(path, KeptFiles{}), OutputStatus::kOpen) << out.OpenErrorText();
    ASSERT_TRUE(out.Write("12345", 5));
    ASSERT_TRUE(out.Close());
    EXPECT_TRUE(WideNameExists(path));

    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(IdentityOfPath(path));
    EXPECT_EQ(::access(path.c_str(), W_OK), 0);

    InputFile in;
    ASSERT_TRUE(in.Open(path)) << in.OpenErrorText();
    EXPECT_EQ(in.Size(), 5);
    in.Close();
    EXPECT_EQ(ReadFile(path), "12345");  // a file stream

    const std::string renamed = folder + "/" + name + " 2";
    ASSERT_EQ(::rename(path.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(Listing(folder), (std::set<std::string>{".", "..", name + " 2"}));
    WriteFile(path, "abc");
    ASSERT_EQ(ReplaceByRename(path, renamed), 0);
    EXPECT_EQ(ReadFile(renamed), "abc");
    std::FILE* stream = std::fopen(renamed.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);

    EXPECT_EQ(::unlink(renamed.c_str()), 0);
    EXPECT_FALSE(WideNameExists(renamed));
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
    EXPECT_FALSE(WideNameExists(folder));
  }
}

TEST(WideNamesTest, AnExistingFileIsReplacedByRenameAndAMissingNameIsNotFound) {
  TempDir dir;
  const std::string from = dir / kNames[1];
  const std::string to = dir / kNames[2];
  WriteFile(from, "new");
  WriteFile(to, "old");
  ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(ReadFile(to), "new");
  struct stat info;
  EXPECT_EQ(::stat(from.c_str(), &info), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(::unlink(from.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(::opendir((dir / kNames[0]).c_str()), nullptr);
}

}  // namespace
}  // namespace common
