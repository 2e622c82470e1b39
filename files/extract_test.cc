// The folder a volume's files go into is told before anything is written
// into it, so that a run ended meanwhile can name what it leaves
// incomplete; once ExtractVolume returns, the folder has its manifest.
#include "files/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "files/loaded_volume.h"
#include "tests/support/files.h"
#include "volumes/hfs/test_volumes.h"

namespace files {
namespace {

using testing_support::FileExists;
using testing_support::TempDir;

TEST(ExtractVolumeTest, TellsTheFolderBeforeItsFilesAndManifest) {
  hfs::test::VolumeMaker maker;
  hfs::test::MakeSampleVolume(maker);
  std::vector<LoadedVolume> volumes = LoadVolumes(maker.Path("sample.img"), "");
  ASSERT_EQ(volumes.size(), 1u);
  ASSERT_EQ(volumes[0].error, "");
  TempDir out;
  Settings settings;
  settings.command = Command::kExtract;
  settings.directory = out.path();
  const std::string folder = out / "Sample Disk";
  std::vector<std::string> told;
  bool empty_when_told = false;
  const Extraction extraction = ExtractVolume(
      settings, maker.Path("sample.img"), volumes[0], [&](const std::string& started) {
        told.push_back(started);
        empty_when_told =
            std::filesystem::is_empty(started) && !FileExists(started + ".manifest.csv");
      });
  ASSERT_TRUE(extraction.outcome.ok()) << extraction.outcome.message;
  EXPECT_EQ(told, std::vector<std::string>{folder});
  EXPECT_TRUE(empty_when_told);
  EXPECT_TRUE(FileExists(folder + ".manifest.csv"));
}

}  // namespace
}  // namespace files
