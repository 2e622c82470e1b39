/*
 * Builds HFS volumes for tests by running the hfsutils programs on image files in a temporary
 * folder, and keeps beside each image the contents a reader should find in it. A VolumeMaker
 * formats and mounts one volume, copies files in and unmounts it before the image is read back.
 * MakeSampleVolume gives a small tree with files of edge sizes and both forks, and MakeFragVolume
 * one whose large files are scattered. FindSector then tells tests where a known piece of content
 * lies.
 */
#include "rescue/hfs/test_volumes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "tests/support/trakkel_run.h"

namespace hfs::test {

using testing_support::PatternBytes;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::WriteFile;

RunResult VolumeMaker::Tool(const std::string& name, const std::vector<std::string>& args,
                            bool may_fail) {
  const std::string tool = testing_support::FindTool(name);
  EXPECT_FALSE(tool.empty()) << name << " is not installed (hfsutils is needed)";
  // The failed expectation above does not end the test, so an empty result is returned instead of
  // running a tool with no path.
  if (tool.empty()) return {};
  RunOptions options;
  // hfsutils remembers the mounted volume in a file under HOME. Pointing HOME at the temporary
  // folder carries hmount over to the later calls and keeps the user's own state out of it.
  options.env["HOME"] = dir_.path();
  options.cwd = dir_.path();
  options.no_input = true;
  RunResult result = RunProgram(tool, args, options);
  if (!may_fail) {
    EXPECT_EQ(result.exit_code, 0) << name << "\n" << testing_support::Transcript(result);
  }
  return result;
}

// The volume stays mounted on return, and the copies that follow go to it without naming the
// image.
void VolumeMaker::Format(const std::string& image, const std::string& volume_name,
                         std::size_t bytes) {
  Tool("truncate", {"-s", std::to_string(bytes), Path(image)});
  Tool("hformat", {"-l", volume_name, Path(image)});
  Tool("hmount", {Path(image)});
}

void VolumeMaker::CopyIn(const std::string& mac_path, const std::string& bytes) {
  // The counter gives each copy a host file of its own, so none overwrites an earlier one.
  const std::string host = Path("copy" + std::to_string(copies_++));
  WriteFile(host, bytes);
  Tool("hcopy", {"-r", host, mac_path});
}

void VolumeMaker::CopyInForks(const std::string& mac_path, const std::string& type,
                              const std::string& creator, const std::string& data,
                              const std::string& resource) {
  const std::string host = Path("copy" + std::to_string(copies_++) + ".bin");
  WriteFile(host, MacBinary("file", type, creator, data, resource));
  // -m has hcopy decode MacBinary, which carries the type, the creator and both forks in a single
  // host file. The -r of CopyIn copies the bytes as they are into the data fork.
  Tool("hcopy", {"-m", host, mac_path});
}

std::vector<std::uint8_t> VolumeMaker::Image(const std::string& image) const {
  const std::string bytes = ReadFile(Path(image));
  return {bytes.begin(), bytes.end()};
}

namespace {

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
std::uint16_t Crc16Xmodem(const std::string& bytes) {
  std::uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // For the single byte 0x01 the value starts at 0x0100, seven shifts make it 0x8000, and the
      // eighth drops the top bit and leaves 0x1021.
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

void PutBe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  // Writes the highest byte first: 1500 becomes 00 00 05 DC. The four bytes must already exist in
  // the string.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

std::string Padded(std::string bytes) {
  // Rounds up to whole 128-byte blocks: 700 becomes 768, 1500 becomes 1536, and 0 stays 0, so an
  // empty fork adds nothing.
  bytes.resize((bytes.size() + 127) / 128 * 128, '\0');
  return bytes;
}

}  // namespace

std::string MacBinary(const std::string& name, const std::string& type, const std::string& creator,
                      const std::string& data, const std::string& resource) {
  std::string header(128, '\0');
  header[1] = static_cast<char>(name.size());
  header.replace(2, name.size(), name);
  // The type and creator must be four characters each, or replace would change the header's length
  // and shift the fields after them. The name must end before byte 65 or it would be overwritten
  // here.
  header.replace(65, 4, type);
  header.replace(69, 4, creator);
  PutBe32(header, 83, static_cast<std::uint32_t>(data.size()));
  PutBe32(header, 87, static_cast<std::uint32_t>(resource.size()));
  PutBe32(header, 91, 0xA0000000u);  // created and modified: 1989
  PutBe32(header, 95, 0xA0000000u);
  header[122] = static_cast<char>(129);
  header[123] = static_cast<char>(129);
  // The checksum covers the first 124 bytes, so every field before it must be set by now.
  const std::uint16_t crc = Crc16Xmodem(header.substr(0, 124));
  header[124] = static_cast<char>(crc >> 8);
  header[125] = static_cast<char>(crc & 0xFF);
  return header + Padded(data) + Padded(resource);
}

SampleVolume MakeSampleVolume(VolumeMaker& maker, std::size_t bytes) {
  SampleVolume sample;
  maker.Format("sample.img", "Sample Disk", bytes);
  // Copies a file in and records what was copied in one step, so the expected list can't drift
  // from the volume. The recorded path is the volume's name followed by the path, as in "Sample
  // Disk:Docs:Both".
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
  // 511, 512 and 513 bytes fall just below, on and just above a 512-byte boundary.
  add(":Odd", PatternBytes(511, 11));
  add(":Even", PatternBytes(512, 12));
  add(":Over", PatternBytes(513, 13));
  maker.Tool("hmkdir", {":Docs"});
  maker.Tool("hmkdir", {":Docs:Letters"});
  maker.Tool("hmkdir", {":Docs:Empty Folder"});
  add(":Docs:Letters:Deep File", PatternBytes(5000, 14));
  add(":Docs:Both", PatternBytes(1500, 15), PatternBytes(700, 16), true);
  add(":Docs:Rsrc Only", "", PatternBytes(1024, 17), true);
  add(":Big", PatternBytes(100000, 18));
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
  std::vector<std::string> contents;
  for (int i = 0; i < 1200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    // A different seed for each file keeps the contents apart, so a piece found in the image can
    // be traced to one file.
    contents.push_back(PatternBytes(1024, 1000 + i));
    WriteFile(maker.Path(name), contents.back());
    args.push_back(maker.Path(name));
  }
  args.push_back(":");
  // A failure is allowed here because running out of room is the purpose of the copy.
  maker.Tool("hcopy", args, true);
  std::vector<std::string> doomed;
  // Deleting every second file leaves small holes between the odd ones, and the two large files
  // copied next have to be spread over them.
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
  std::string kind, codes, resource_size, data_size, month, day, time, name;
  // Each line is read as eight words, which works because no name on this volume has a space.
  while (listing >> kind >> codes >> resource_size >> data_size >> month >> day >> time >> name) {
    if (name[0] != 'f') continue;
    // The digits give back the index into contents: f0007 is 7. The two large files start with
    // "B", are skipped above and are added by hand below.
    const int i = std::stoi(name.substr(1));
    frag.files.push_back({"Frag:" + name, data_size == "0" ? "" : contents[i], ""});
  }
  // Kept in index order, so deleted[3] is the content written for f0006.
  for (int i = 0; i < 1200; i += 2) frag.deleted.push_back(contents[i]);
  frag.files.push_back({"Frag:BigFrag", big, ""});
  frag.files.push_back({"Frag:Big3", big3, ""});
  maker.Unmount();
  frag.image = maker.Image("frag.img");
  return frag;
}

// Returns the sector number, or -1 when the piece is missing or starts more than one sector, since
// a test could not tell which was meant. Only sector starts are compared: a match at 3 *
// kSectorSize gives 3, and one in the middle of a sector is not seen.
long FindSector(const std::vector<std::uint8_t>& image, const std::string& piece) {
  long found = -1;
  // Written as a sum, because image.size() - piece.size() would wrap around for a piece longer
  // than the image.
  for (std::size_t offset = 0; offset + piece.size() <= image.size(); offset += kSectorSize) {
    if (std::memcmp(image.data() + offset, piece.data(), piece.size()) == 0) {
      if (found >= 0) return -1;
      found = static_cast<long>(offset / kSectorSize);
    }
  }
  return found;
}

}  // namespace hfs::test
