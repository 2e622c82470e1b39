#include "volumes/hfs/listing.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "volumes/hfs/test_volumes.h"

namespace hfs {
namespace {

using test::VolumeMaker;

// One listed entry, "Docs:Letters|f|Deep File|5000|0" or "Docs|d|Letters|1":
// the folder (from the root, without the volume name), kind, name, the
// data and resource fork lengths or a folder's item count.
using Entries = std::multiset<std::string>;

// hls -l lines: "f  TYPE/CREA  <rsrc> <data> <date> NAME" and
// "d  <n> item(s)  <date> NAME", the date three words.
Entries FromHls(const std::string& output) {
  Entries entries;
  std::istringstream lines(output);
  std::string line;
  std::string folder;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.front() == ':' && line.back() == ':') {
      folder = line.substr(1, line.size() - 2);
      continue;
    }
    std::istringstream words(line);
    std::string kind, codes, resource, data, count, items, month, day, time, name;
    if (line[0] == 'f' && words >> kind >> codes >> resource >> data >> month >> day >> time &&
        std::getline(words, name) && name.size() > 1) {
      entries.insert(folder + "|f|" + name.substr(1) + "|" + data + "|" + resource);
    } else if (line[0] == 'd' && words >> kind >> count >> items >> month >> day >> time &&
               std::getline(words, name) && name.size() > 1) {
      entries.insert(folder + "|d|" + name.substr(1) + "|" + count);
    } else {
      ADD_FAILURE() << "hls line not understood: " << line;
    }
  }
  return entries;
}

// Our lines: the name starts in column 39, the words before it as documented.
Entries FromListing(const std::vector<std::string>& listing, const std::string& volume_name) {
  Entries entries;
  std::string folder;
  for (const std::string& line : listing) {
    if (line.empty()) continue;
    if (line.back() == ':' && line.rfind(volume_name, 0) == 0) {
      folder = line.substr(0, line.size() - 1);
      folder = folder == volume_name ? "" : folder.substr(volume_name.size() + 1);
      continue;
    }
    std::istringstream words(line.substr(0, 38));
    const std::string name = line.size() > 38 ? line.substr(38) : "";
    std::string kind, codes, data, resource, count;
    if (line[0] == 'f' && words >> kind >> codes >> data >> resource) {
      entries.insert(folder + "|f|" + name + "|" + data + "|" + resource);
    } else if (line[0] == 'd' && words >> kind >> count) {
      entries.insert(folder + "|d|" + name + "|" + count);
    } else {
      ADD_FAILURE() << "listing line not understood: " << line;
    }
  }
  return entries;
}

std::string HlsOf(VolumeMaker& maker, const std::string& image) {
  maker.Tool("hmount", {maker.Path(image)});
  const std::string out = maker.Tool("hls", {"-laR"}).out;
  maker.Unmount();
  return out;
}

TEST(ListingTest, ShowsWhatHlsShows) {
  VolumeMaker maker;
  const test::SampleVolume sample = test::MakeSampleVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(sample.image, {});
  ASSERT_TRUE(parsed.volume);
  const std::vector<std::string> listing = Listing(*parsed.volume);
  const Entries theirs = FromHls(HlsOf(maker, "sample.img"));
  EXPECT_EQ(theirs.size(), 11u);
  EXPECT_EQ(FromListing(listing, "Sample Disk"), theirs);
  // The sections: the root, then each folder after the one that holds it.
  std::string text;
  for (const std::string& line : listing) text += line + "\n";
  EXPECT_EQ(text,
            "Sample Disk:\n"
            "f  \?\?\?\?/UNIX      100000           0  Big\n"
            "d  4 items                            Docs\n"
            "f  \?\?\?\?/UNIX           0           0  Empty\n"
            "f  \?\?\?\?/UNIX         512           0  Even\n"
            "f  \?\?\?\?/UNIX         511           0  Odd\n"
            "f  \?\?\?\?/UNIX         513           0  Over\n"
            "\n"
            "Sample Disk:Docs:\n"
            "f  TEXT/ttxt        1500         700  Both\n"
            "d  0 items                            Empty Folder\n"
            "d  1 item                             Letters\n"
            "f  TEXT/ttxt           0        1024  Rsrc Only\n"
            "\n"
            "Sample Disk:Docs:Empty Folder:\n"
            "\n"
            "Sample Disk:Docs:Letters:\n"
            "f  \?\?\?\?/UNIX        5000           0  Deep File\n"
            "\n");
}

TEST(ListingTest, ShowsWhatHlsShowsOfAFullVolume) {
  VolumeMaker maker;
  const test::FragVolume frag = test::MakeFragVolume(maker);
  ASSERT_FALSE(testing::Test::HasFailure());
  const ParsedVolume parsed = ParseVolume(frag.image, {});
  ASSERT_TRUE(parsed.volume);
  const Entries theirs = FromHls(HlsOf(maker, "frag.img"));
  EXPECT_GT(theirs.size(), 500u);
  EXPECT_EQ(FromListing(Listing(*parsed.volume), "Frag"), theirs);
}

// Mac Roman names come out as UTF-8; a control character, a backslash
// and a colon in a name are escaped, so every name stays on its line.
// (Curly quotes sort first in the catalog's order.)
TEST(ListingTest, NamesAreUtf8WithEscapes) {
  VolumeMaker maker;
  maker.Format("names.img", "Caf\x8E \xA5 Disk");
  maker.CopyIn(":Icon\r", "");
  maker.CopyIn(":back\\slash", "x");
  maker.CopyIn(":\xD2quoted\xD3", "xy");
  maker.Unmount();
  std::vector<std::uint8_t> image = maker.Image("names.img");
  ASSERT_FALSE(testing::Test::HasFailure());
  // hfsutils refuses ':' in a name; a damaged catalog may hold one: make
  // "back\slash" "back:slash" in its leaf, in the catalog's first extent.
  const std::string from = "back\\slash";
  const test::VolumeLayout layout = test::LocateVolume(image);
  const auto catalog = image.begin() + static_cast<std::ptrdiff_t>(layout.Node(0));
  const auto end = catalog + std::ptrdiff_t{512} * layout.catalog_sectors;
  const auto at = std::search(catalog, end, from.begin(), from.end());
  ASSERT_NE(at, end);
  at[4] = ':';
  const ParsedVolume parsed = ParseVolume(image, {});
  ASSERT_TRUE(parsed.volume);
  std::string text;
  for (const std::string& line : Listing(*parsed.volume)) text += line + "\n";
  EXPECT_EQ(text,
            "Caf\u00E9 \u2022 Disk:\n"
            "f  \?\?\?\?/UNIX           2           0  \u201Cquoted\u201D\n"
            "f  \?\?\?\?/UNIX           1           0  back\\x3Aslash\n"
            "f  \?\?\?\?/UNIX           0           0  Icon\\x0D\n"
            "\n");
}

}  // namespace
}  // namespace hfs
