#include "rescue/files/image_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

namespace rescue {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The one reader of an image: a shorter one is read as far as it goes
// (ddrescue's images end where its reading ended), anything else that is
// no image of a disk is refused with the whole message.
TEST(ImageBytesTest, AnImageIsReadUpToAWholeDiskAndNothingElseIsTakenForOne) {
  TempDir dir;
  WriteFile(dir / "short.img", std::string(1000, 'a'));
  WriteFile(dir / "long.img", std::string(1474561, 'b'));
  ASSERT_EQ(::mkdir((dir / "box").c_str(), 0777), 0);

  const common::Result<std::vector<std::uint8_t>> short_image = ReadImage(dir / "short.img");
  ASSERT_TRUE(short_image) << short_image.error().message;
  EXPECT_EQ(short_image->size(), 1000u);
  EXPECT_EQ((*short_image)[999], 'a');

  struct Refusal {
    std::string path;
    std::string message;
    int code;
  };
  const Refusal refusals[] = {
      {dir / "none.img", "can't open " + (dir / "none.img") + ": No such file or directory",
       ENOENT},
      {dir / "box", dir / "box" + " is not a regular file", 0},
      {dir / "long.img",
       dir / "long.img" + " is 1,474,561 bytes long, more than a disk of 1,474,560", 0},
  };
  for (const Refusal& refusal : refusals) {
    const common::Result<std::vector<std::uint8_t>> read = ReadImage(refusal.path);
    ASSERT_FALSE(read) << refusal.path;
    EXPECT_EQ(read.error().message, refusal.message);
    EXPECT_EQ(read.error().code, refusal.code) << refusal.path;
  }
}

}  // namespace
}  // namespace rescue
