/*
 * Runs hfsutils on image files in one scratch directory, and reads the results back to find
 * structures and sectors in them. The commands share a current volume: formatting leaves it
 * mounted, the copies go to it, and it is unmounted before the image is read into memory. The two
 * ready-made volumes list what was copied beside the image, so tests can compare against contents
 * that didn't pass through the HFS module. The byte readers at the end need no maker and work on a
 * plain image.
 */
#include "volumes/hfs/test_volumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "images/macbinary.h"
#include "tests/support/trakkel_run.h"

namespace hfs::test {

using testing_support::PatternBytes;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WriteFile;

// A missing tool is a test failure even with `may_fail`, which excuses just a bad exit code.
RunResult VolumeMaker::Tool(const std::string& name, const std::vector<std::string>& args,
                            bool may_fail) {
  const std::string tool = testing_support::FindTool(name);
  EXPECT_FALSE(tool.empty()) << name << " is not installed (hfsutils is needed)";
  // EXPECT_FALSE records the failure but lets the function go on, so the empty path is turned away
  // here.
  if (tool.empty()) return {};
  RunOptions options;
  options.env["HOME"] = dir_.path();
  options.cwd = dir_.path();
  options.no_input = true;
  RunResult result = RunProgram(tool, args, options);
  if (!may_fail) {
    EXPECT_EQ(result.exit_code, 0) << name << "\n" << testing_support::Transcript(result);
  }
  return result;
}

void VolumeMaker::Format(const std::string& image, const std::string& volume_name,
                         std::size_t bytes) {
  // The file needs its full size first, since hformat lays the volume out over what is there. The
  // hmount at the end makes it the volume that later copies go to.
  Tool("truncate", {"-s", std::to_string(bytes), Path(image)});
  Tool("hformat", {"-l", volume_name, Path(image)});
  Tool("hmount", {Path(image)});
}

void VolumeMaker::CopyIn(const std::string& mac_path, const std::string& bytes) {
  // The counter gives each copy a host file of its own, so nothing in `mac_path` has to be a valid
  // host name.
  const std::string host = Path("copy" + std::to_string(copies_++));
  WriteFile(host, bytes);
  // Raw mode keeps hcopy from translating line ends or characters.
  Tool("hcopy", {"-r", host, mac_path});
}

void VolumeMaker::CopyInForks(const std::string& mac_path, const std::string& type,
                              const std::string& creator, const std::string& data,
                              const std::string& resource) {
  const std::string host = Path("copy" + std::to_string(copies_++) + ".bin");
  // The name in the header is a filler: the file is named on the volume by `mac_path`.
  WriteFile(host, MacBinary("file", type, creator, data, resource));
  Tool("hcopy", {"-m", host, mac_path});
}

std::vector<std::uint8_t> VolumeMaker::Image(const std::string& image) const {
  const std::string bytes = ReadFile(Path(image));
  return {bytes.begin(), bytes.end()};
}

std::string MacBinary(const std::string& name, const std::string& type, const std::string& creator,
                      const std::string& data, const std::string& resource) {
  images::MacBinaryFile file;
  file.name = name;
  // `type` and `creator` must be at least four characters long, as copy_n reads four whatever
  // their length.
  std::copy_n(type.begin(), 4, file.type.begin());
  std::copy_n(creator.begin(), 4, file.creator.begin());
  file.data_length = static_cast<std::uint32_t>(data.size());
  file.resource_length = static_cast<std::uint32_t>(resource.size());
  file.created = file.modified = 0xA0000000u;  // 1989
  const auto header = images::MacBinaryHeader(file);
  EXPECT_TRUE(header) << name;
  if (!header) return "";
  // The resource fork has to start on a multiple of 128: 1500 data bytes get 36 of padding, and
  // 700 resource bytes get 68.
  return std::string(header->begin(), header->end()) + data +
         std::string(images::MacBinaryPadding(data.size()), '\0') + resource +
         std::string(images::MacBinaryPadding(resource.size()), '\0');
}

SampleVolume MakeSampleVolume(VolumeMaker& maker, std::size_t bytes) {
  SampleVolume sample;
  maker.Format("sample.img", "Sample Disk", bytes);
  // Copies a file in and notes it under its full path, ":Docs:Both" becoming "Sample
  // Disk:Docs:Both". The strings are moved into the list last, after the copy has used them.
  auto add = [&](const std::string& mac_path, std::string data, std::string resource = "",
                 bool forks = false) {
    if (forks) {
      maker.CopyInForks(mac_path, "TEXT", "ttxt", data, resource);
    } else {
      maker.CopyIn(mac_path, data);
    }
    sample.files.push_back({"Sample Disk" + mac_path, std::move(data), std::move(resource)});
  };
  add(":Empty", "");
  // 511, 512 and 513 bytes lie on both sides of a sector's end. Each pattern has its own seed, so
  // that no two files share contents.
  add(":Odd", PatternBytes(511, 11));
  add(":Even", PatternBytes(512, 12));
  add(":Over", PatternBytes(513, 13));
  // Folders come before the files in them, and outer ones before inner ones.
  maker.Tool("hmkdir", {":Docs"});
  maker.Tool("hmkdir", {":Docs:Letters"});
  maker.Tool("hmkdir", {":Docs:Empty Folder"});
  add(":Docs:Letters:Deep File", PatternBytes(5000, 14));
  add(":Docs:Both", PatternBytes(1500, 15), PatternBytes(700, 16), true);
  add(":Docs:Rsrc Only", "", PatternBytes(1024, 17), true);
  add(":Big", PatternBytes(100000, 18));
  // Unmounted before the image is read, so that hfsutils is done with the volume.
  maker.Unmount();
  sample.image = maker.Image("sample.img");
  return sample;
}

FragVolume MakeFragVolume(VolumeMaker& maker) {
  FragVolume frag;
  maker.Format("frag.img", "Frag");
  // 1200 files of 1 KiB: about 1184 fit, the copies after them fail for a
  // full volume and leave empty files behind.
  std::vector<std::string> args = {"-r"};
  // Indexed by file number, so the number in a listed name leads back to the bytes that were
  // copied.
  std::vector<std::string> contents;
  for (int i = 0; i < 1200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    contents.push_back(PatternBytes(1024, 1000 + i));
    WriteFile(maker.Path(name), contents.back());
    args.push_back(maker.Path(name));
  }
  // The last argument is the target, here the volume's top folder.
  args.push_back(":");
  maker.Tool("hcopy", args, true);
  std::vector<std::string> doomed;
  // Deleting the even numbers leaves holes of about 1 KiB between odd neighbours, so a file of
  // 40000 bytes can't fit in the three extents that its catalog record holds.
  for (int i = 0; i < 1200; i += 2) {
    char name[16];
    std::snprintf(name, sizeof name, ":f%04d", i);
    doomed.push_back(name);
  }
  maker.Tool("hdel", doomed);
  const std::string big = PatternBytes(40000, 5000);
  const std::string big3 = PatternBytes(300000, 5001);
  maker.CopyIn(":BigFrag", big);
  maker.CopyIn(":Big3", big3);
  // What is on the volume, by hls: the odd files, whole, or empty where
  // the volume was full.
  std::istringstream listing(maker.Tool("hls", {"-l"}).out);
  // One word for each column of a listed file. The names here have no spaces, so reading word by
  // word keeps the columns in step.
  std::string kind, codes, resource_size, data_size, month, day, time, name;
  while (listing >> kind >> codes >> resource_size >> data_size >> month >> day >> time >> name) {
    // Passes over BigFrag and Big3, which are added below with their own contents.
    if (name[0] != 'f') continue;
    const int i = std::stoi(name.substr(1));
    frag.files.push_back({"Frag:" + name, data_size == "0" ? "" : contents[i], ""});
  }
  // This takes in even files that found the volume full, so an entry's bytes need not be anywhere
  // in the image.
  for (int i = 0; i < 1200; i += 2) frag.deleted.push_back(contents[i]);
  frag.files.push_back({"Frag:BigFrag", big, ""});
  frag.files.push_back({"Frag:Big3", big3, ""});
  maker.Unmount();
  frag.image = maker.Image("frag.img");
  return frag;
}

// Looks at sector starts alone, and gives up at the second match. A piece longer than a sector is
// compared on into the sectors after it.
long FindSector(const std::vector<std::uint8_t>& image, const std::string& piece) {
  long found = -1;
  for (std::size_t offset = 0; offset + piece.size() <= image.size(); offset += kSectorSize) {
    if (std::memcmp(image.data() + offset, piece.data(), piece.size()) == 0) {
      if (found >= 0) return -1;
      found = static_cast<long>(offset / kSectorSize);
    }
  }
  return found;
}

namespace {

// The at() calls throw when a damaged or short image ends before the field.
std::uint32_t Big16(const std::vector<std::uint8_t>& image, std::size_t offset) {
  return static_cast<std::uint32_t>(image.at(offset) << 8 | image.at(offset + 1));
}
std::uint32_t Big32(const std::vector<std::uint8_t>& image, std::size_t offset) {
  return Big16(image, offset) << 16 | Big16(image, offset + 2);
}

}  // namespace

VolumeLayout LocateVolume(const std::vector<std::uint8_t>& image) {
  constexpr std::size_t kMdb = 1024;
  VolumeLayout layout;
  const std::uint32_t sectors_per_block = Big32(image, kMdb + 20) / 512;  // drAlBlkSiz
  layout.first_block_sector = Big16(image, kMdb + 28);                    // drAlBlSt
  layout.next_id = Big32(image, kMdb + 30);                               // drNxtCNID
  // The first extents of drXTExtRec and drCTExtRec: start block, count.
  layout.extents = layout.first_block_sector + Big16(image, kMdb + 134) * sectors_per_block;
  // Block numbers become sectors: with 1024-byte blocks from sector 16, start block 10 gives 16 +
  // 10 * 2 = 36. Node() counts from this value, so it must be set before the header node is read.
  layout.catalog = layout.first_block_sector + Big16(image, kMdb + 150) * sectors_per_block;
  layout.catalog_sectors = Big16(image, kMdb + 152) * sectors_per_block;
  // The header record after the node descriptor's 14 bytes: depth, root.
  layout.depth = Big16(image, layout.Node(0) + 14);
  layout.root = Big32(image, layout.Node(0) + 14 + 2);
  const std::size_t root = layout.Node(layout.root);
  if (image.at(root + 8) != 0) return layout;  // the root is a leaf (kind -1), not an index
  // Index records: the key in 38 bytes (length byte, 37 bytes), then the
  // child's node number; their offsets at the node's end.
  for (std::uint32_t i = 0; i < Big16(image, root + 10); ++i) {
    // The offsets run backwards from the node's end: record 0's is at byte 510, record 1's at 508.
    const std::size_t record = root + Big16(image, root + 510 - 2 * i);
    // For a record at byte 14 of the node, the child's number is at byte 52. The children are leaf
    // nodes just when the tree's depth is 2.
    layout.leaves.push_back(Big32(image, record + 38));
  }
  return layout;
}

}  // namespace hfs::test
