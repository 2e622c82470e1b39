// trakkel-files extract of a diskette whose names hold Mac Roman letters
// beyond ASCII: each file comes out under its name in UTF-8, on Windows too,
// where √ ∆ π Ω and the Apple sign are in no ANSI code page. The volume is
// made by hfsutils on the building machine (tests/make_names_volume.sh).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/texts.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::u8path(folder), error)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace(name.begin(), name.end());
  }
  return names;
}

TEST(FilesNamesTest, MacRomanNamesComeOutUnderTheirOwnNames) {
  const std::string image = TRAKKEL_NAMES_VOLUME;
  if (!std::filesystem::exists(image)) GTEST_SKIP() << "no " << image << " (hfsutils)";
  TempDir out;
  const RunResult run = RunProgram(testing_support::ProgramPath("trakkel-files"),
                                   {"extract", "-C", out.path(), image});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Extracted 3 files (17 bytes) of '\u03a9 Names'"), std::string::npos)
      << run.err;
  EXPECT_EQ(NamesIn(out.path()),
            (std::set<std::string>{"\u03a9 Names", "\u03a9 Names.manifest.csv"}));
  const std::string top = out / "\u03a9 Names";
  EXPECT_EQ(NamesIn(top),
            (std::set<std::string>{"Caf\u00e9", "\u221a Notes \u2206\u03c0",
                                   "._\u221a Notes \u2206\u03c0", "\uf8ff Disk", "._\uf8ff Disk"}));
  EXPECT_EQ(ReadFile(top + "/Caf\u00e9/Caf\u00e9"), "caf\xe9\n");
  EXPECT_EQ(ReadFile(top + "/\u221a Notes \u2206\u03c0"), "notes\n");
  EXPECT_EQ(ReadFile(top + "/\uf8ff Disk"), "apple\n");
  EXPECT_NE(ReadFile(out / "\u03a9 Names.manifest.csv")
                .find("\u03a9 Names" + testing_support::kSeparator + "\u221a Notes \u2206\u03c0"),
            std::string::npos);
}

}  // namespace
