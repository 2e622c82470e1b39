/*
 * Checks DetectImage against images built in memory, down to the exact offsets, lengths and reason
 * texts. Volume makes the innermost bytes, which DiskCopy and MacBinary wrap and PartitionedDisk
 * places behind a partition map; since each helper returns plain bytes, they nest the way the real
 * wrappers do. Two tests use other sources: one takes its files from ImageFileBytes, the other
 * reads a fixture from disk and is skipped without it. A change to the wording of a reason or note
 * in the detector has to be made here too.
 */
#include "images/image_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/big_endian.h"
#include "images/diskcopy.h"
#include "images/image_forms.h"
#include "images/macbinary.h"

namespace images {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites bytes that are already there and never grows the vector, so the callers size it
// first.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  common::PutBigEndian16(&bytes[at], value);
}
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  common::PutBigEndian32(&bytes[at], value);
}

// A volume of `size` bytes with just enough of an MDB to be told apart.
Bytes Volume(std::size_t size, VolumeSystem system) {
  // The size must reach past the last field set below, at 1024 + 28. The fields need not agree
  // with it: 100 blocks of 512 bytes are claimed even for 819200 bytes, as the detector doesn't
  // compare the two.
  Bytes volume(size, 0);
  if (system == VolumeSystem::kHfs) {
    Put16(volume, 1024, 0x4244);
    Put16(volume, 1024 + 18, 100);
    Put32(volume, 1024 + 20, 512);
  } else {
    Put16(volume, 1024, 0xD2D7);
    // The directory starts at 4 and is 12 long, so it ends at 16, exactly the limit written at
    // offset 28: the tightest layout that CheckMdb accepts.
    Put16(volume, 1024 + 14, 4);
    Put16(volume, 1024 + 16, 12);
    Put32(volume, 1024 + 20, 1024);
    Put16(volume, 1024 + 28, 16);
  }
  return volume;
}

// Header, disk, then 12 bytes of tags a sector when asked for. The sizes at 64 and 68 must match
// what is appended, because the detector takes the file only when its length is exactly their sum
// plus 84.
Bytes DiskCopy(const Bytes& disk, bool tags) {
  Bytes image(84, 0);
  // The name's length, with its characters from byte 1 on.
  image[0] = 4;
  std::copy_n("Test", 4, image.begin() + 1);
  Put32(image, 64, static_cast<std::uint32_t>(disk.size()));
  Put32(image, 68, tags ? static_cast<std::uint32_t>(disk.size() / 512 * 12) : 0);
  Put32(image, 72, DiskCopyChecksum(disk));
  Put16(image, 82, 0x0100);
  image.insert(image.end(), disk.begin(), disk.end());
  // Filler that isn't zero, so tags mistaken for disk bytes would not pass for empty ones.
  if (tags) image.resize(image.size() + disk.size() / 512 * 12, 0xAA);
  return image;
}

// Wraps `data` as the data fork behind a header from MacBinaryHeader. The header records the
// length without the padding, so the detector can cut the padding off again.
Bytes MacBinary(const Bytes& data) {
  MacBinaryFile file;
  file.name = "Test.image";
  file.type = {'d', 'I', 'm', 'g'};
  file.creator = {'d', 'C', 'p', 'y'};
  file.data_length = static_cast<std::uint32_t>(data.size());
  const auto header = MacBinaryHeader(file);
  Bytes bytes(header->begin(), header->end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.resize(bytes.size() + MacBinaryPadding(data.size()), 0);
  return bytes;
}

// `start` and `blocks` count 512-byte blocks from the start of the disk.
struct Partition {
  std::uint32_t start;
  std::uint32_t blocks;
  std::string type;
  std::string name;
};

// A disk of `blocks` 512-byte blocks with a partition map of `partitions`
// (after its own entry), each HFS or MFS partition holding a volume.
Bytes PartitionedDisk(std::size_t blocks, const std::vector<Partition>& partitions,
                      std::uint32_t declared_entries = 0) {
  Bytes disk(blocks * 512, 0);
  Put16(disk, 0, 0x4552);
  Put16(disk, 2, 512);
  // The map's own entry comes first, so the first partition a test passes in is entry 2 in the
  // results.
  std::vector<Partition> entries = {{1, 63, "Apple_partition_map", "Apple"}};
  entries.insert(entries.end(), partitions.begin(), partitions.end());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = (i + 1) * 512;
    Put16(disk, at, 0x504D);
    // Each entry carries the count; a `declared_entries` of 0 stands for the true one, and another
    // value lets a test make the map lie.
    Put32(disk, at + 4,
          declared_entries ? declared_entries : static_cast<std::uint32_t>(entries.size()));
    Put32(disk, at + 8, entries[i].start);
    Put32(disk, at + 12, entries[i].blocks);
    // Copied without a terminator or a length check: the zeroed disk supplies the NULs, and the
    // text has to fit its 32-byte field.
    std::copy(entries[i].name.begin(), entries[i].name.end(), disk.begin() + at + 16);
    std::copy(entries[i].type.begin(), entries[i].type.end(), disk.begin() + at + 48);
    const std::size_t end = (std::size_t{entries[i].start} + entries[i].blocks) * 512;
    // Only an Apple_HFS partition that fits is filled. One reaching past the end keeps its entry
    // but gets no volume, since copying it would write outside the vector.
    if (entries[i].type == "Apple_HFS" && end <= disk.size()) {
      const Bytes volume = Volume(entries[i].blocks * 512, VolumeSystem::kHfs);
      std::copy(volume.begin(), volume.end(), disk.begin() + entries[i].start * 512);
    }
  }
  return disk;
}

// Runs each form bare and wrapped. Disk offsets add up layer by layer, 128 for MacBinary and 84
// for DiskCopy, so both together give 212.
TEST(DetectImage, TellsEachFormByContentAndPlacesItsDisk) {
  const Bytes hfs = Volume(819200, VolumeSystem::kHfs);
  const Bytes mfs = Volume(409600, VolumeSystem::kMfs);
  struct Case {
    const char* what;
    Bytes file;
    std::string form;
    std::uint64_t disk_offset;
    std::uint64_t disk_length;
    VolumeSystem system;
  };
  const std::vector<Case> cases = {
      {"raw HFS", hfs, "raw volume", 0, 819200, VolumeSystem::kHfs},
      {"raw MFS", mfs, "raw volume", 0, 409600, VolumeSystem::kMfs},
      {"DiskCopy 400K", DiskCopy(mfs, false), "DiskCopy 4.2 image", 84, 409600, VolumeSystem::kMfs},
      {"DiskCopy 800K with tags", DiskCopy(hfs, true), "DiskCopy 4.2 image", 84, 819200,
       VolumeSystem::kHfs},
      {"DiskCopy 720K", DiskCopy(Volume(737280, VolumeSystem::kHfs), false), "DiskCopy 4.2 image",
       84, 737280, VolumeSystem::kHfs},
      {"MacBinary of DiskCopy", MacBinary(DiskCopy(mfs, false)),
       "DiskCopy 4.2 image in MacBinary II", 128 + 84, 409600, VolumeSystem::kMfs},
      {"MacBinary of a raw volume", MacBinary(hfs), "raw volume in MacBinary II", 128, 819200,
       VolumeSystem::kHfs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Detection found = DetectImage(c.file);
    // An ASSERT, as the lines below dereference the image; a failure here ends the test and leaves
    // the remaining cases unrun.
    ASSERT_TRUE(found.image) << found.reason;
    EXPECT_EQ(found.image->form, c.form);
    EXPECT_EQ(found.image->disk_offset, c.disk_offset);
    EXPECT_EQ(found.image->disk_length, c.disk_length);
    ASSERT_EQ(found.image->volumes.size(), 1u);
    // Stays 0 even inside wrappers, because volumes are placed from the disk's first byte and not
    // the file's.
    EXPECT_EQ(found.image->volumes[0].offset, 0u);
    EXPECT_EQ(found.image->volumes[0].length, c.disk_length);
    EXPECT_EQ(found.image->volumes[0].file_system, c.system);
  }
}

// The forms trakkel-rescue writes for a 1.44 MB disk, as it writes them.
TEST(DetectImage, ReadsTheImagesTrakkelRescueWrites) {
  const Bytes disk = Volume(1474560, VolumeSystem::kHfs);
  const DiskFacts facts{"Disk", 0xA0000000, 0xA0000000};
  const std::vector<std::pair<ImageForm, std::string>> forms = {
      {ImageForm::kRaw, "raw volume"},
      {ImageForm::kDiskCopy, "DiskCopy 4.2 image"},
      {ImageForm::kMacBinary, "DiskCopy 4.2 image in MacBinary II"},
  };
  for (const auto& [form, name] : forms) {
    SCOPED_TRACE(name);
    const auto file = ImageFileBytes(form, disk, facts);
    ASSERT_TRUE(file);
    const Detection found = DetectImage(*file);
    ASSERT_TRUE(found.image) << found.reason;
    EXPECT_EQ(found.image->form, name);
    // Compares the disk's content at the reported offset, which a matching form name and length
    // alone would not prove.
    EXPECT_TRUE(std::equal(disk.begin(), disk.end(),
                           file->begin() + static_cast<long>(found.image->disk_offset)));
    EXPECT_EQ(found.image->disk_length, disk.size());
  }
}

// A map whose driver descriptor gives 2048-byte blocks, with its entries
// 2048 bytes apart (as xorriso writes them); and one that says 2048 while
// its entries lie 512 apart, in 512-byte units (as some CD masters do).
TEST(DetectImage, TakesTheMapsBlockSizeFromWhereItsEntriesLie) {
  const Bytes volume = Volume(200 * 2048, VolumeSystem::kHfs);
  // Byte 512 stays zero here, so the 512-byte attempt finds no 'PM' and the descriptor's 2048 is
  // used. Start 32 then means byte 65536.
  Bytes wide(300 * 2048, 0);
  Put16(wide, 0, 0x4552);
  Put16(wide, 2, 2048);
  Put16(wide, 2048, 0x504D);
  Put32(wide, 2048 + 4, 1);
  Put32(wide, 2048 + 8, 32);
  Put32(wide, 2048 + 12, 200);
  std::copy_n("Apple_HFS", 9, wide.begin() + 2048 + 48);
  std::copy(volume.begin(), volume.end(), wide.begin() + 32 * 2048);
  Detection found = DetectImage(wide);
  ASSERT_TRUE(found.image) << found.reason;
  ASSERT_EQ(found.image->volumes.size(), 1u);
  EXPECT_EQ(found.image->volumes[0].offset, 32u * 2048);
  EXPECT_EQ(found.image->volumes[0].length, 200u * 2048);

  // The entries stay 512 bytes apart while the descriptor is changed to say 2048. Start 64 must
  // give byte 32768; going by the descriptor would give 131072.
  Bytes narrow = PartitionedDisk(2048, {{64, 800, "Apple_HFS", "Disk"}});
  Put16(narrow, 2, 2048);
  found = DetectImage(narrow);
  ASSERT_TRUE(found.image) << found.reason;
  EXPECT_EQ(found.image->volumes.at(0).offset, 64u * 512);
}

TEST(DetectImage, TakesAnHfsVolumeByItsCopyWhenTheMdbIsLost) {
  Bytes hfs = Volume(819200, VolumeSystem::kHfs);
  // The copy has to be made before the original is zeroed. It lands at byte 818176, the second
  // sector from the end, where RawVolume looks once byte 1024 fails.
  std::copy_n(hfs.begin() + 1024, 512, hfs.end() - 1024);
  std::fill_n(hfs.begin() + 1024, 512, 0);
  const Detection found = DetectImage(hfs);
  ASSERT_TRUE(found.image) << found.reason;
  EXPECT_EQ(found.image->volumes[0].file_system, VolumeSystem::kHfs);
}

// The partitions follow one another from block 64 to 5964 on a disk of 2048 blocks, so the last
// starts inside and ends outside. With the map's own entry as 1, the two volumes are entries 2 and
// 4.
TEST(DetectImage, EveryHfsPartitionIsAVolumeAndNoneBeyondTheEndIsRead) {
  const Bytes disk = PartitionedDisk(2048, {{64, 800, "Apple_HFS", "First"},
                                            {864, 100, "Apple_Free", ""},
                                            {964, 1000, "Apple_HFS", "Second"},
                                            {1964, 4000, "Apple_HFS", "Past the end"}});
  const Detection found = DetectImage(disk);
  ASSERT_TRUE(found.image) << found.reason;
  EXPECT_EQ(found.image->form, "Apple partition map");
  ASSERT_EQ(found.image->volumes.size(), 2u);
  EXPECT_EQ(found.image->volumes[0].offset, 64u * 512);
  EXPECT_EQ(found.image->volumes[0].length, 800u * 512);
  EXPECT_EQ(found.image->volumes[0].partition_entry, 2u);
  EXPECT_EQ(found.image->volumes[0].partition_name, "First");
  EXPECT_EQ(found.image->volumes[1].offset, 964u * 512);
  EXPECT_EQ(found.image->volumes[1].partition_entry, 4u);
  // One note, for the partition past the end: Apple_Free and the map's own entry are passed over
  // silently.
  ASSERT_EQ(found.image->notes.size(), 1u);
  EXPECT_EQ(found.image->notes[0],
            "partition 5 ('Past the end', Apple_HFS): blocks 1964 to 5964 lie past the image's "
            "end of 2048 blocks, not read");
}

// The map claims 4294967295 entries but has two. Block 3 is zero and lacks 'PM', so the walk stops
// there and keeps the volume already found.
TEST(DetectImage, AnAbsurdEntryCountEndsAtTheImagesEnd) {
  const Bytes disk = PartitionedDisk(64, {{8, 40, "Apple_HFS", "Disk"}}, 0xFFFFFFFF);
  const Detection found = DetectImage(disk);
  ASSERT_TRUE(found.image) << found.reason;
  EXPECT_EQ(found.image->volumes.size(), 1u);
}

TEST(DetectImage, SaysWhatWasFoundInsteadOfAMacVolume) {
  Bytes truncated_diskcopy = DiskCopy(Volume(409600, VolumeSystem::kMfs), false);
  // Leaves 200000 - 84 = 199916 bytes after the header, the number the reason must give.
  truncated_diskcopy.resize(200000);
  Bytes truncated_macbinary = MacBinary(DiskCopy(Volume(409600, VolumeSystem::kMfs), false));
  // The fork is 84 + 409600 = 409684 bytes long, far more than what remains. The MacBinary check
  // comes first, so its reason is given and the DiskCopy header inside is never looked at.
  truncated_macbinary.resize(100000);
  Bytes hfs_plus(819200, 0);
  Put16(hfs_plus, 1024, 0x482B);
  Bytes stray_signature(819200, 0);
  // With the signature alone set, the block size and count read as 0, which is what separates a
  // stray 'BD' from a volume.
  Put16(stray_signature, 1024, 0x4244);
  struct Case {
    const char* what;
    Bytes file;
    std::string reason;
  };
  // The reasons are compared whole. A wrapper puts its own words before the inner reason, as the
  // MacBinary of text shows, while the partition map adds nothing for Apple_PRODOS because a
  // skipped type leaves no note.
  const std::vector<Case> cases = {
      {"text", Bytes(5000, 'x'), "no HFS or MFS signature at byte 1024"},
      {"short", Bytes(300, 0), "only 300 bytes, too few for a volume's master directory block"},
      {"HFS Plus", hfs_plus, "an HFS Plus volume, which is not read"},
      {"stray BD", stray_signature,
       "'BD' at byte 1024 but no HFS master directory block (allocation block size 0, 0 "
       "blocks)"},
      {"truncated DiskCopy", truncated_diskcopy,
       "a truncated DiskCopy 4.2 image: its header gives 409600 bytes of disk, the file holds "
       "199916"},
      {"truncated MacBinary", truncated_macbinary,
       "a truncated MacBinary II file: its data fork of 409684 bytes at byte 128 runs past the "
       "file's 100000 bytes"},
      {"MacBinary of text", MacBinary(Bytes(3000, 'x')),
       "a MacBinary II file of type 'dImg' whose data fork holds no HFS or MFS signature at byte "
       "1024"},
      {"partition map without HFS", PartitionedDisk(256, {{64, 100, "Apple_PRODOS", "P"}}),
       "an Apple partition map without an HFS or MFS partition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Detection found = DetectImage(c.file);
    EXPECT_FALSE(found.image);
    EXPECT_EQ(found.reason, c.reason);
  }
}

// The one test on an image not built by this code, so a misreading shared by the helpers and the
// detector could still show up here.
TEST(DetectImage, FindsTheMfsDiskInTheRealMacBinaryDiskCopyImage) {
  std::ifstream in(TRAKKEL_FIXTURES_DIR "/mac-volumes/mfs-400k-user-group-disk.bin",
                   std::ios::binary);
  if (!in) GTEST_SKIP() << "fixture not found in " TRAKKEL_FIXTURES_DIR;
  // The empty braces make a default iterator, which marks the end of the stream, so the whole file
  // is read.
  const Bytes file{std::istreambuf_iterator<char>(in), {}};
  const Detection found = DetectImage(file);
  ASSERT_TRUE(found.image) << found.reason;
  EXPECT_EQ(found.image->form, "DiskCopy 4.2 image in MacBinary II");
  EXPECT_EQ(found.image->disk_offset, 128u + 84);
  EXPECT_EQ(found.image->disk_length, 409600u);
  ASSERT_EQ(found.image->volumes.size(), 1u);
  EXPECT_EQ(found.image->volumes[0].file_system, VolumeSystem::kMfs);
}

}  // namespace
}  // namespace images
