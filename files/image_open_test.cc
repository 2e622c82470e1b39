#include "files/image_open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "images/diskcopy.h"
#include "images/macbinary.h"
#include "tests/support/files.h"

namespace files {
namespace {

std::string Volume(std::uint16_t signature, std::size_t size = 819200) {
  std::string volume(size, '\0');
  volume[1024] = static_cast<char>(signature >> 8);
  volume[1025] = static_cast<char>(signature & 0xFF);
  volume[1024 + 18] = 0x06;  // 1590 allocation blocks
  volume[1024 + 19] = 0x36;
  volume[1024 + 22] = 0x02;  // of 512 bytes
  return volume;
}

std::string DiskCopy(const std::string& disk, bool tags) {
  std::string header(84, '\0');
  const std::uint32_t data = static_cast<std::uint32_t>(disk.size());
  const std::uint32_t tag_bytes = tags ? data / 512 * 12 : 0;
  for (int i = 0; i < 4; ++i) {
    header[64 + i] = static_cast<char>(data >> (24 - 8 * i));
    header[68 + i] = static_cast<char>(tag_bytes >> (24 - 8 * i));
  }
  header[0] = 4;
  header.replace(1, 4, "Disk");
  header[82] = 1;
  return header + disk + std::string(tag_bytes, 't');
}

std::string MacBinaryOf(const std::string& data) {
  images::MacBinaryFile file;
  file.name = "Disk.image";
  file.data_length = static_cast<std::uint32_t>(data.size());
  const auto header = images::MacBinaryHeader(file);
  return std::string(header->begin(), header->end()) + data +
         std::string(images::MacBinaryPadding(data.size()), '\0');
}

OpenedImages Unwrap(const std::string& bytes) {
  return UnwrapImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Where each form puts the volume in the file: what DFXML's image offsets
// count from.
TEST(UnwrapImage, PlacesTheVolumeInTheFile) {
  const std::string hfs = Volume(0x4244);
  const struct {
    std::string bytes;
    std::uint64_t offset;
  } cases[] = {
      {hfs, 0},
      {DiskCopy(hfs, true), 84},
      {MacBinaryOf(DiskCopy(hfs, true)), 128 + 84},
      {MacBinaryOf(hfs), 128},
  };
  for (const auto& c : cases) {
    const OpenedImages opened = Unwrap(c.bytes);
    ASSERT_EQ(opened.error, "") << c.offset;
    ASSERT_EQ(opened.volumes.size(), 1u);
    const OpenedImage& volume = opened.volumes[0];
    EXPECT_EQ(volume.volume_offset, c.offset);
    EXPECT_EQ(volume.volume.size(), hfs.size());
    EXPECT_EQ(volume.volume.data()[1024], 0x42);
    EXPECT_EQ(volume.disk.size(), hfs.size());
  }
  EXPECT_EQ(Unwrap(Volume(0xD2D7)).volumes.at(0).file_system, images::VolumeSystem::kMfs);
  EXPECT_TRUE(Unwrap(std::string(4096, 'x')).error.starts_with("not a Mac volume ("));
}

// A raw image cut short, padded to the disk a rescue's map speaks of: its
// own bytes, then zeros, and the volume as long as it says; both where the
// file is mapped again over zero pages (Linux) and where it is copied
// (Windows maps no file over anonymous pages).
TEST(PadDisk, AShortImageReachesTheDisksSize) {
  constexpr std::size_t kDisk = 1474560;
  std::string image = Volume(0x4244, 600000);
  for (std::size_t at = 2048; at < image.size(); at += 4096) image[at] = 'v';
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "short.img", image);
  OpenedImages opened = OpenImage(dir / "short.img");
  ASSERT_EQ(opened.error, "");
  ASSERT_EQ(opened.volumes.size(), 1u);
  OpenedImage& volume = opened.volumes[0];
  ASSERT_EQ(volume.disk.size(), image.size());
  PadDisk(volume, kDisk);
  ASSERT_EQ(volume.disk.size(), kDisk);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), volume.disk.begin()));
  EXPECT_TRUE(std::all_of(volume.disk.begin() + image.size(), volume.disk.end(),
                          [](std::uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(volume.volume.size(), 1590u * 512 + 1024) << "as long as the volume says";
  EXPECT_EQ(volume.reader->size(), volume.volume.size());
}

}  // namespace
}  // namespace files
