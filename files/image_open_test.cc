#include "files/image_open.h"

#include <gtest/gtest.h>

#include "images/diskcopy.h"
#include "images/macbinary.h"

namespace files {
namespace {

std::string Volume(std::uint16_t signature, std::size_t size = 819200) {
  std::string volume(size, '\0');
  volume[1024] = static_cast<char>(signature >> 8);
  volume[1025] = static_cast<char>(signature & 0xFF);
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

OpenedImage Unwrap(const std::string& bytes) {
  return UnwrapImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(UnwrapImage, FindsTheVolumeByContent) {
  const std::string hfs = Volume(0x4244);
  const struct {
    std::string bytes;
    std::string form;
    std::uint64_t offset;
  } cases[] = {
      {hfs, "raw", 0},
      {DiskCopy(hfs, false), "DiskCopy 4.2", 84},
      {DiskCopy(hfs, true), "DiskCopy 4.2", 84},
      {MacBinaryOf(DiskCopy(hfs, true)), "MacBinary II, DiskCopy 4.2", 128 + 84},
      {MacBinaryOf(hfs), "MacBinary II, raw", 128},
  };
  for (const auto& c : cases) {
    const OpenedImage opened = Unwrap(c.bytes);
    EXPECT_EQ(opened.error, "") << c.form;
    EXPECT_EQ(opened.form, c.form);
    EXPECT_EQ(opened.volume_offset, c.offset) << c.form;
    EXPECT_EQ(opened.volume.size(), hfs.size()) << c.form;
    EXPECT_EQ(opened.volume.data()[1024], 0x42) << c.form;
  }
}

TEST(UnwrapImage, SaysWhatItFoundInAnythingElse) {
  std::string apm = Volume(0);
  apm.replace(0, 2, "ER");
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {Volume(0xD2D7), "an MFS volume, which this version does not read yet"},
      {Volume(0x482B), "an HFS Plus volume, which this version does not read"},
      {apm, "an Apple partition map, which this version does not read"},
      {Volume(0x1234), "found 0x1234 at byte 1024, where an HFS volume has 0x4244"},
      {std::string(1000, 'x'), "1000 bytes, too few for a volume"},
      {DiskCopy(Volume(0x4244), false).substr(0, 5000),
       "a DiskCopy 4.2 image of 819284 bytes cut to 5000 (truncated)"},
      {MacBinaryOf(Volume(0x4244)).substr(0, 4000),
       "a MacBinary II file whose data fork of 819200 bytes runs past its end (truncated)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unwrap(c.bytes).error, c.error);
}

}  // namespace
}  // namespace files
