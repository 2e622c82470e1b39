#include "files/loaded_volume.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rescue/map/map_file.h"
#include "rescue/report/volume_report.h"
#include "tests/support/files.h"
#include "volumes/hfs/test_volumes.h"

namespace files {
namespace {

using SectorRun = std::pair<std::uint32_t, std::uint64_t>;

// An 800K volume and the map of a larger disk: the unread sectors of every
// status, side by side, and a run across the volume's end, which keeps the
// volume's own sectors; what the map's RescueMap gives up to the volume's
// end.
TEST(LoadedVolumeTest, TakesTheVolumesUnreadSectorsFromTheMap) {
  hfs::test::VolumeMaker maker;
  const std::size_t bytes = 819200;
  maker.Format("disk.img", "Small", bytes);
  maker.Unmount();
  testing_support::WriteFile(maker.Path("disk.map"),
                             "# Mapfile\n0x00000000     +               1\n"
                             "0x00000000  0x00000800  +\n"
                             "0x00000800  0x00000200  ?\n"
                             "0x00000A00  0x00000200  *\n"
                             "0x00000C00  0x00000200  /\n"
                             "0x00000E00  0x00000200  +\n"
                             "0x00001000  0x00000100  -\n"
                             "0x00001100  0x000C6B00  +\n"
                             "0x000C7C00  0x00001400  -\n"
                             "0x000C9000  0x00037000  +\n");
  const std::vector<LoadedVolume> volumes =
      LoadVolumes(maker.Path("disk.img"), maker.Path("disk.map"));
  ASSERT_EQ(volumes.size(), 1u);
  ASSERT_EQ(volumes[0].error, "");
  const hfs::SectorSet& unread = volumes[0].unread;
  EXPECT_EQ(std::vector<SectorRun>(unread.runs().begin(), unread.runs().end()),
            (std::vector<SectorRun>{{4, 7}, {8, 9}, {1598, 1600}}));
  const rescue::LoadedMap loaded = rescue::LoadMapOfAnySize(maker.Path("disk.map"));
  ASSERT_EQ(loaded.state, rescue::LoadedMap::State::kLoaded);
  EXPECT_EQ(unread, rescue::UnreadSectorsOf(loaded.map, static_cast<std::int64_t>(bytes)));
}

}  // namespace
}  // namespace files
