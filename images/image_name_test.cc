#include "images/image_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "tests/support/files.h"
#include "tests/support/texts.h"
#include "tests/support/trakkel_run.h"

namespace images {
namespace {

using testing_support::FileExists;
using testing_support::FilesIn;
using testing_support::kSeparator;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ImageNameTest, AVolumeNameBecomesAFileNameAnyoneCanType) {
  const struct {
    std::string volume;
    std::string stem;
  } cases[] = {
      {"Games", "Games"},
      {"Photos 1/2", "Photos 1_2"},
      {"Caf\xC3\xA9 \xE2\x84\xA2", "Caf\xC3\xA9 \xE2\x84\xA2"},  // Café ™ stays
      {".hidden", "_hidden"},
      {"-rf", "_rf"},
      {"a.b-c", "a.b-c"},  // only at the start
      {std::string("a\0b", 3), "a_b"},
      {"tab\there\nline\x7F", "tab_here_line_"},
      {"c1\xC2\x85x", "c1_x"},  // NEL, a control character in UTF-8
#ifdef _WIN32
      // What Windows' file names can't hold, a trailing dot or blank, and
      // its device names.
      {"Tom, \"Jerry\"", "Tom, _Jerry_"},
      {"a\\b:c*d?e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"   ", "  _"},
      {"..", "__"},
      {"Disk.", "Disk_"},
      {"CON", "CON_"},
      {"nul.txt", "nul_.txt"},
      {"Aux .b", "Aux_ .b"},
      {"Com1", "Com1_"},
      {"COMPUTER", "COMPUTER"},
      {"LPT0", "LPT0"},
#else
      {"   ", "   "},
      {"..", "_."},
      {"Tom, \"Jerry\"", "Tom, \"Jerry\""},
      {"a\\b:c*d?e<f>g|h", "a\\b:c*d?e<f>g|h"},
      {"CON", "CON"},
#endif
  };
  for (const auto& c : cases) {
    const ImageStem stem = ImageStemForVolume(c.volume);
    EXPECT_EQ(stem.text, c.stem) << c.volume;
    EXPECT_FALSE(stem.numbered) << c.volume;
  }
}

TEST(ImageNameTest, NoVolumeNameGivesNumberedDisks) {
  const ImageStem stem = ImageStemForVolume("");
  EXPECT_EQ(stem.text, "DISK");
  EXPECT_TRUE(stem.numbered);
  EXPECT_EQ(ImageFileName(stem, ".img", 1), "DISK001.img");
  EXPECT_EQ(ImageFileName(stem, ".img", 42), "DISK042.img");
  EXPECT_EQ(ImageFileName(stem, ".img", 1000), "DISK1000.img");
  EXPECT_EQ(ImageFileName({"Games", false}, ".img", 1), "Games.img");
  EXPECT_EQ(ImageFileName({"Games", false}, ".img", 2), "Games-2.img");
  EXPECT_EQ(ImageFileName({"Games", false}, "", 3), "Games-3");
}

TEST(ImageNameTest, ALongNameIsCutAtACharacterStart) {
  // 199 ASCII bytes, then two-byte characters: byte 200 would split one.
  std::string volume = std::string(199, 'a');
  for (int i = 0; i < 10; ++i) volume += "\xC3\xA9";
  const ImageStem stem = ImageStemForVolume(volume);
  EXPECT_EQ(stem.text, std::string(199, 'a'));
  EXPECT_EQ(ImageStemForVolume(std::string(300, 'b')).text, std::string(200, 'b'));
}

// Claims the first free name by making an empty file there, as a caller
// of ClaimFirstFree does: open with O_CREAT | O_EXCL.
ClaimedName CreateFirstFree(const std::string& dir, const ImageStem& stem,
                            std::string_view extension) {
  return ClaimFirstFree(dir, stem, extension, [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  });
}

std::string Made(const ClaimedName& claimed) {
  EXPECT_EQ(claimed.error, 0) << claimed.path;
  return claimed.path;
}

TEST(ImageNameTest, TheFirstFreeNameIsTakenAndNoFileIsOverwritten) {
  TempDir dir;
  WriteFile(dir / "Games.img", "first");
  WriteFile(dir / "Games-3.img", "third");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "Games-2.img").c_str()), 0);
  const ImageStem games{"Games", false};
  EXPECT_EQ(Made(CreateFirstFree(dir.path(), games, ".img")), dir / "Games-4.img");
  EXPECT_EQ(Made(CreateFirstFree(dir.path() + "/", games, ".img")), dir / "Games-5.img");
  // Nothing that stood there was touched, not even through the dangling link.
  EXPECT_EQ(ReadFile(dir / "Games.img"), "first");
  EXPECT_EQ(ReadFile(dir / "Games-3.img"), "third");
  EXPECT_FALSE(FileExists(dir / "elsewhere"));

  const ImageStem disk{"DISK", true};
  WriteFile(dir / "DISK001.img", "x");
  EXPECT_EQ(Made(CreateFirstFree(dir.path(), disk, ".img")), dir / "DISK002.img");
  EXPECT_EQ(Made(CreateFirstFree(dir.path(), disk, ".img")), dir / "DISK003.img");
  // Another form of the same disk has names of its own.
  EXPECT_EQ(Made(CreateFirstFree(dir.path(), disk, ".image")), dir / "DISK001.image");
  EXPECT_EQ(FilesIn(dir.path()).size(), 9u);
}

TEST(ImageNameTest, AFailureOtherThanANameInUseEndsTheSearch) {
  TempDir dir;
  const ClaimedName missing = CreateFirstFree(dir / "no-such-dir", {"Games", false}, ".img");
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.path, dir / "no-such-dir" + kSeparator + "Games.img");
}

TEST(ImageNameTest, AnyClaimCanTakeTheFirstFreeName) {
  TempDir dir;
  WriteFile(dir / "Games.img", "old");
  WriteFile(dir / "written", "new");
  // Giving a written file its name by a hard link: the file appears whole
  // under a name nobody had, or not at all.
  const ClaimedName claimed =
      ClaimFirstFree(dir.path(), {"Games", false}, ".img", [&](const std::string& path) {
        return ::link((dir / "written").c_str(), path.c_str()) == 0 ? 0 : errno;
      });
  EXPECT_EQ(claimed.error, 0);
  EXPECT_EQ(claimed.path, dir.path() + kSeparator + "Games-2.img");
  EXPECT_EQ(ReadFile(dir / "Games.img"), "old");
  EXPECT_EQ(ReadFile(dir / "Games-2.img"), "new");
}

}  // namespace
}  // namespace images
