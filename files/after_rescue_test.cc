// A rescue of a disk with a bad sector in a file, from the fake drive, and
// then its files: with --extract the rescue writes them through this
// library, and trakkel-files extract of the rescued image gives the same;
// the damaged file holds the marker in the very bytes listed as unread,
// and --damaged=skip leaves it out.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "drives/fake_drive_backend.h"
#include "files/extract.h"
#include "files/loaded_volume.h"
#include "files/rescue_extraction.h"
#include "rescue/read/marker.h"
#include "rescue/rescue_run.h"
#include "tests/support/files.h"
#include "tests/support/test_console.h"
#include "volumes/hfs/test_volumes.h"

namespace files {
namespace {

using testing_support::FileExists;
using testing_support::ReadFile;

// Surroundings of the run that never vary: the clock stands still and no stop is asked for, so
// only the drive and the settings decide the outcome. Extraction is the one request with an
// effect, passed on to the library under test.
class Environment : public rescue::RunEnvironment {
 public:
  double Seconds() override { return 1000; }
  std::string LocalTime() override { return "2024-05-01 10:00:00"; }
  bool StopRequested() override { return false; }
  rescue::FilesExtracted ExtractFiles(const rescue::FilesRequest& request) override {
    return ExtractForRescue(request);
  }
};

// The marker is made from the sector's number, so the expected bytes must come from the same lba
// the drive failed on.
std::string Marker(int lba) {
  const auto marker = rescue::UnreadMarker(lba);
  return std::string(marker.begin(), marker.end());
}

// The CSV row of `path` in a manifest.
std::string RowOf(const std::string& manifest, const std::string& path) {
  // The newline before and the comma after tie the match to a whole first field, so a longer path
  // beginning alike is not taken for this one.
  const std::size_t at = manifest.find("\n" + path + ",");
  if (at == std::string::npos) return "(no row for " + path + ")";
  // `at` is the newline before the row: with it at 10 and the next at 40, the row is the 29
  // characters from 11 to 39. Without a closing newline the length is cut at the end of the text.
  return manifest.substr(at + 1, manifest.find('\n', at + 1) - at - 1);
}

TEST(AfterRescueTest, AFileWithABadSectorComesOutWithTheMarkerInItsListedBytes) {
  hfs::test::VolumeMaker maker;
  const hfs::test::SampleVolume sample = hfs::test::MakeSampleVolume(maker);
  const hfs::test::SampleFile* both = nullptr;
  for (const auto& file : sample.files) {
    // Points into `sample`, which must outlive every use of `both` below.
    if (file.path == "Sample Disk:Docs:Both") both = &file;
  }
  ASSERT_NE(both, nullptr);
  std::size_t bytes = 0;
  for (const auto& file : sample.files) bytes += file.data.size() + file.resource.size();
  // Both forks count, since skipping leaves out the whole file though only its data fork is
  // damaged.
  const std::size_t both_bytes = both->data.size() + both->resource.size();
  // The second 512 bytes of its data fork are lost.
  const long bad = hfs::test::FindSector(sample.image, both->data.substr(512, 32));
  // The number becomes the drive's bad sector and the marker's argument, so the test goes no
  // further without a positive one.
  ASSERT_GT(bad, 0);
  drives::FakeDriveBackend drive(std::string(sample.image.begin(), sample.image.end()));
  drive.BadSector(static_cast<int>(bad));

  testing_support::TempDir dir;
  rescue::Settings settings;
  settings.drive_argument = "A:";
  settings.drive_letter = 0;
  settings.drive_path = dir / "fd0";
  settings.image = dir / "disk.img";
  settings.map = settings.image + ".map";
  settings.prompt = false;
  settings.force = true;
  // The bad sector is left unread after the first pass, without further attempts.
  settings.retries = 0;
  settings.extract = true;
  testing_support::TestConsole console;
  Environment environment;
  const common::Outcome outcome = rescue::Rescue(settings, drive, console.console(), environment);
  // Lost data shows in the status alone; the message stays empty because the run itself did not
  // fail.
  EXPECT_EQ(outcome.status, 1) << outcome.message;
  EXPECT_EQ(outcome.message, "");
  const std::string out = console.Output();
  // The range includes its last byte: the fork's second sector is 512 to 1023. The rescue names
  // the folder after the image, disk, whereas the extraction further down uses the volume's name,
  // Sample Disk.
  const std::string listed = "damaged: disk/Docs/Both: data fork bytes 512-1023\n";
  // After the report of what the unread sector hit, the files.
  EXPECT_NE(
      out.find("\nExtracted 8 files (" + std::to_string(bytes) + " bytes) of 'Sample Disk' into " +
               dir.path() + "/disk: 7 intact, 1 damaged\n" + listed + "To try them again"),
      std::string::npos)
      << out;
  std::string damaged = both->data;
  // The marker has to fill exactly the 512 bytes it replaces, or the rest of the fork would shift
  // and the byte total in the report would no longer hold.
  damaged.replace(512, 512, Marker(static_cast<int>(bad)));
  // Compared inside EXPECT_TRUE, so a mismatch does not print the binary contents.
  EXPECT_TRUE(ReadFile(dir / "disk/Docs/Both") == damaged);
  const std::string manifest = ReadFile(dir / "disk.manifest.csv");
  EXPECT_NE(RowOf(manifest, "Sample Disk:Docs:Both").find(",damaged,512-1023,"), std::string::npos)
      << manifest;

  // trakkel-files extract of the rescued image and its map.
  std::vector<LoadedVolume> volumes = LoadVolumes(settings.image, "");
  ASSERT_EQ(volumes.size(), 1u);
  // Only the image's path was given: the map beside it has to be found by the loader, as the
  // damaged ranges asserted below depend on it.
  ASSERT_EQ(volumes[0].map_path, settings.map);
  // Both passes use the same loaded volume but separate directories, so a file kept by the first
  // can't be mistaken for one the second wrote.
  for (const bool skip : {false, true}) {
    Settings files;
    files.command = Command::kExtract;
    files.directory = dir / (skip ? "skip" : "keep");
    files.skip_damaged = skip;
    const Extraction extraction = ExtractVolume(files, settings.image, volumes[0]);
    ASSERT_TRUE(extraction.outcome.ok()) << extraction.outcome.message;
    // Holds for both passes: with skipping the report counts 0 damaged files, yet the extraction
    // still says that damage was met.
    EXPECT_TRUE(extraction.damaged);
    const std::string shown = files.directory + "/Sample Disk";
    EXPECT_EQ(extraction.report,
              skip ? "Extracted 7 files (" + std::to_string(bytes - both_bytes) +
                         " bytes) of 'Sample Disk' into " + shown +
                         ": 7 intact, 0 damaged\nskipped: Sample Disk/Docs/Both: data fork bytes "
                         "512-1023\n"
                   : "Extracted 8 files (" + std::to_string(bytes) +
                         " bytes) of 'Sample Disk' into " + shown +
                         ": 7 intact, 1 damaged\ndamaged: Sample Disk/Docs/Both: data fork bytes "
                         "512-1023\n");
    const std::string manifest_path = files.directory + "/Sample Disk.manifest.csv";
    const std::string row = RowOf(ReadFile(manifest_path), "Sample Disk:Docs:Both");
    if (skip) {
      EXPECT_FALSE(FileExists(shown + "/Docs/Both"));
      // A skipped file keeps its row and its unread range in the manifest, though nothing is
      // written for it.
      EXPECT_NE(row.find(",skipped,512-1023,"), std::string::npos) << row;
    } else {
      EXPECT_TRUE(ReadFile(shown + "/Docs/Both") == damaged);
      EXPECT_NE(row.find(",damaged,512-1023,"), std::string::npos) << row;
    }
  }
}

}  // namespace
}  // namespace files
